/*
 * Checks how the serial device is chosen and stored, and how the login word file is read from the
 * command line. The device comes from the port option if it is not blank, then from the stored
 * setting, then from the platform's default. Each run starts from an emptied settings file in a
 * temporary directory, so the user's own settings are not touched and no row sees what another
 * wrote.
 */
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
    // Qt Test calls this before each test function, and again before each row of a data table.
    void init();
    void defaultDevice();
    void storedDevice_data();
    void storedDevice();
    void resolve_data();
    void resolve();
    void loginWordFileOption();

private:
    // Declared before m_settings, so it is destroyed after it: the settings object can still write
    // its file before the directory is removed.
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
    // Stores another device first, so the rows with empty or blank text prove that the old value
    // is really replaced and does not stay.
    WriteSerialDevice(*m_settings, QStringLiteral("/dev/ttyS3"));
    WriteSerialDevice(*m_settings, written);
    m_settings->sync();
    // A second settings object on the same file, read after the sync, shows that the value does
    // not depend on the object that wrote it.
    const QSettings reopened(m_settings->fileName(), QSettings::IniFormat);
    QCOMPARE(ReadSerialDevice(reopened), read);
}

void TestPortSetting::resolve_data()
{
    QTest::addColumn<QString>("portOption");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("device");
    const QString setting = QStringLiteral("/dev/ttyUSB1");
    QTest::addRow("no option: the setting") << "" << setting << setting;
    QTest::addRow("no option, no setting: the default") << "" << "" << DefaultSerialDevice();
    QTest::addRow("blank option: the setting") << "  " << setting << setting;
    QTest::addRow("--port DEVICE") << "/dev/pts/3" << setting << "/dev/pts/3";
    QTest::addRow("blanks around the device") << " COM4 " << setting << "COM4";
}

void TestPortSetting::resolve()
{
    QFETCH(QString, portOption);
    QFETCH(QString, stored);
    QFETCH(QString, device);
    WriteSerialDevice(*m_settings, stored);
    QCOMPARE(ResolveSerialDevice(portOption, *m_settings), device);
    // The override is for this run only.
    QCOMPARE(ReadSerialDevice(*m_settings), stored.isEmpty() ? DefaultSerialDevice() : stored);
}

void TestPortSetting::loginWordFileOption()
{
    QString problem;
    QCOMPARE(LoginWordFileArgument({"kennwerk-cli", "info", "--login-word-file", "/tmp/w"}, &problem).value_or(QString()),
             QStringLiteral("/tmp/w"));
    // A missing option is no error: no value and no problem text. An option without its file name
    // also gives no value, but must name itself in the problem text, which is how a caller tells
    // the two apart.
    QVERIFY(!LoginWordFileArgument({"kennwerk-cli", "info"}, &problem));
    QVERIFY(problem.isEmpty());
    QVERIFY(!LoginWordFileArgument({"kennwerk-cli", "info", "--login-word-file"}, &problem));
    QVERIFY(problem.contains(QLatin1String("--login-word-file")));
}

QTEST_GUILESS_MAIN(TestPortSetting)
#include "tst_port_setting.moc"
