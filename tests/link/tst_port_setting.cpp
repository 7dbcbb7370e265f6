#include "login_word.h"
#include "port_setting.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kw;

class TestPortSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultDevice();
    void storedDevice_data();
    void storedDevice();
    void resolve_data();
    void resolve();
    void loginWordFileOption();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
};

void TestPortSetting::init()
{
    QVERIFY(m_dir.isValid());
    m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("kennwerk.ini")), QSettings::IniFormat);
    m_settings->clear();
}

void TestPortSetting::defaultDevice()
{
#if defined(Q_OS_WIN)
    QCOMPARE(DefaultSerialDevice(), QStringLiteral("COM1"));
#else
    QCOMPARE(DefaultSerialDevice(), QStringLiteral("/dev/ttyS0"));
#endif
    QCOMPARE(ReadSerialDevice(*m_settings), DefaultSerialDevice());
}

void TestPortSetting::storedDevice_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::addRow("a device") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
    QTest::addRow("blanks around it") << "  /dev/pts/4 " << "/dev/pts/4";
    QTest::addRow("empty brings the default back") << "" << DefaultSerialDevice();
    QTest::addRow("blanks only") << "   " << DefaultSerialDevice();
}

void TestPortSetting::storedDevice()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    WriteSerialDevice(*m_settings, QStringLiteral("/dev/ttyS3"));
    WriteSerialDevice(*m_settings, written);
    m_settings->sync();
    const QSettings reopened(m_settings->fileName(), QSettings::IniFormat);
    QCOMPARE(ReadSerialDevice(reopened), read);
}

void TestPortSetting::resolve_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("error");
    const QString setting = QStringLiteral("/dev/ttyUSB1");
    QTest::addRow("no option: the setting") << QStringList{"kennwerk"} << setting << setting << false;
    QTest::addRow("no option, no setting: the default") << QStringList{"kennwerk"} << "" << DefaultSerialDevice() << false;
    QTest::addRow("--port DEVICE") << QStringList{"kennwerk", "--port", "/dev/pts/3"} << setting << "/dev/pts/3" << false;
    QTest::addRow("--port=DEVICE") << QStringList{"kennwerk", "--port=/dev/pts/3"} << setting << "/dev/pts/3" << false;
    QTest::addRow("beside a profile file") << QStringList{"kennwerk", "a.pfl", "--port", "COM4"} << setting << "COM4" << false;
    QTest::addRow("the last one wins") << QStringList{"kennwerk", "--port", "COM4", "--port=COM5"} << setting << "COM5" << false;
    QTest::addRow("the program name is no option") << QStringList{"--port", "x"} << setting << setting << false;
    QTest::addRow("after -- it is a file name") << QStringList{"kennwerk", "--", "--port", "COM4"} << setting << setting << false;
    QTest::addRow("missing value at the end") << QStringList{"kennwerk", "--port"} << setting << setting << true;
    QTest::addRow("empty value") << QStringList{"kennwerk", "--port="} << setting << setting << true;
    QTest::addRow("another option instead of a value") << QStringList{"kennwerk", "--port", "--login-word-file", "f"} << setting << setting << true;
}

void TestPortSetting::resolve()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stored);
    QFETCH(QString, device);
    QFETCH(bool, error);
    WriteSerialDevice(*m_settings, stored);
    QString problem;
    QCOMPARE(ResolveSerialDevice(args, *m_settings, &problem), device);
    QCOMPARE(!problem.isEmpty(), error);
    // The override is for this run only.
    QCOMPARE(ReadSerialDevice(*m_settings), stored.isEmpty() ? DefaultSerialDevice() : stored);
}

void TestPortSetting::loginWordFileOption()
{
    QString problem;
    QCOMPARE(LoginWordFileArgument({"kennwerk-cli", "info", "--login-word-file", "/tmp/w"}, &problem).value_or(QString()),
             QStringLiteral("/tmp/w"));
    QVERIFY(!LoginWordFileArgument({"kennwerk-cli", "info"}, &problem));
    QVERIFY(problem.isEmpty());
    QVERIFY(!LoginWordFileArgument({"kennwerk-cli", "info", "--login-word-file"}, &problem));
    QVERIFY(problem.contains(QLatin1String("--login-word-file")));
}

QTEST_GUILESS_MAIN(TestPortSetting)
#include "tst_port_setting.moc"
