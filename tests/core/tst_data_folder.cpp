#include "data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kw;

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void foundInTheBuildTreeAndWhenInstalled_data();
    void foundInTheBuildTreeAndWhenInstalled();
};

void TestDataFolder::foundInTheBuildTreeAndWhenInstalled_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::addRow("build tree: beside the program") << QStringList{"bin/default.ini", "share/kennwerk/default.ini"} << "bin";
    QTest::addRow("installed") << QStringList{"share/kennwerk/default.ini"} << "share/kennwerk";
    QTest::addRow("neither: the program's folder") << QStringList{} << "bin";
}

void TestDataFolder::foundInTheBuildTreeAndWhenInstalled()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath("bin");
    for (const QString &f : files) {
        QDir(prefix.path()).mkpath(QFileInfo(f).path());
        QFile file(prefix.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(ProgramDataFolder(prefix.filePath("bin")), prefix.filePath(expected));
}

QTEST_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
