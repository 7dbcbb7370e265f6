/*
 * Checks which folder a program takes its data from, with a temporary folder tree built afresh for
 * each row. A row gives the files to create, the data folder configured at build time (if any) and
 * the folder expected back. The test function lays out that tree, asks ProgramDataFolder from the
 * tree's bin folder and compares full paths.
 */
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
    // installed: the data folder from the program's folder as the build configured it; empty for
    // the default build's, which installs into share/kennwerk.
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::addRow("build tree: beside the program") << QString() << QStringList{"bin/default.ini", "share/kennwerk/default.ini"} << "bin";
    QTest::addRow("installed") << QString() << QStringList{"share/kennwerk/default.ini"} << "share/kennwerk";
    QTest::addRow("neither: the program's folder") << QString() << QStringList{} << "bin";
    // The file lies in both places here. A configured folder replaces share/kennwerk, so the copy
    // there must not win.
    QTest::addRow("installed with another data folder")
        << "../lib/kennwerk-data" << QStringList{"share/kennwerk/default.ini", "lib/kennwerk-data/default.ini"} << "lib/kennwerk-data";
    // The one file lies in the default folder, which no longer counts once another is configured,
    // so the answer falls back to bin.
    QTest::addRow("another data folder, not installed") << "../lib/kennwerk-data" << QStringList{"share/kennwerk/default.ini"} << "bin";
}

void TestDataFolder::foundInTheBuildTreeAndWhenInstalled()
{
    QFETCH(QString, installed);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath("bin");
    for (const QString &f : files) {
        // Opening a file for writing does not create its parent folders.
        QDir(prefix.path()).mkpath(QFileInfo(f).path());
        QFile file(prefix.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString found = installed.isEmpty() ? ProgramDataFolder(prefix.filePath("bin")) : ProgramDataFolder(prefix.filePath("bin"), installed);
    // Compared as strings, so "../lib/kennwerk-data" seen from bin must come back with the ".."
    // already resolved.
    QCOMPARE(found, prefix.filePath(expected));
}

QTEST_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
