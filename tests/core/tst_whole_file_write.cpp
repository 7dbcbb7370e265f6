// The one writer every output goes through: which names are one file, and several files written all
// or none. The rules for each kind of target are tested writer by writer in tst_output_targets.
#include "file_size_limit.h"
#include "whole_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

using namespace kw;

namespace {

// Replaces what the file held. The QFile closes when it goes out of scope, so buffered bytes have
// been handed over before the next step reads the file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened yields a marker, so a comparison tells it apart from an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Each test builds its files in a QTemporaryDir of its own, made anew for each data row, so the
// counts of files left behind see only what that row produced.
class TestWholeFileWrite : public QObject
{
    Q_OBJECT

private slots:
    void sameFile_data();
    void sameFile();
    void severalFilesAllOrNone_data();
    void severalFilesAllOrNone();
    void aFailedRenameTakesBackTheFilesBeforeIt_data();
    void aFailedRenameTakesBackTheFilesBeforeIt();
    void aLinkInACircleIsRefused();
};

void TestWholeFileWrite::sameFile_data()
{
    QTest::addColumn<QString>("a"); // relative to a folder holding file, other, folder/ and the links below
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::addRow("one name") << "file" << "file" << true;
    QTest::addRow("two files") << "file" << "other" << false;
    QTest::addRow("a link and its file") << "link" << "file" << true;
    // Neither name is a link that could be resolved to the other: their full paths differ, and
    // only the file system's identity of the file shows that they are one.
    QTest::addRow("a hard link") << "hard" << "file" << true;
    QTest::addRow("through a linked folder") << "linked-folder/../file" << "folder/../file" << true;
    QTest::addRow("a roundabout name") << "folder/../file" << "./file" << true;
    // The file does not exist yet, so there is no identity to compare. The answer has to come from
    // the folder, which is the same through its link, and the last part of the name.
    QTest::addRow("a new file under two names") << "folder/new" << "linked-folder/new" << true;
    // The link's target is missing in each row, yet the link must still be followed to the name it
    // points to.
    QTest::addRow("a link to a file still to be made") << "dangling" << "folder/new" << true;
    QTest::addRow("a new file and an existing one") << "folder/new" << "file" << false;
    QTest::addRow("two new files") << "folder/new" << "folder/newer" << false;
    // Equal texts are not enough: an empty name names no file.
    QTest::addRow("no name") << "" << "" << false;
}

void TestWholeFileWrite::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("file"), "content"));
    QVERIFY(writeFile(dir.filePath("other"), "content"));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(QFile::link(dir.filePath("file"), dir.filePath("link")));
    QVERIFY(QFile::link(dir.filePath("folder"), dir.filePath("linked-folder")));
    QVERIFY(QFile::link(dir.filePath("folder/new"), dir.filePath("dangling")));
    // QFile::link makes symbolic links on Unix, so the hard link needs the system call.
    QCOMPARE(::link(QFile::encodeName(dir.filePath("file")).constData(), QFile::encodeName(dir.filePath("hard")).constData()), 0);
    // An empty name stays empty; joined to the folder it would name the folder itself. The others
    // are joined as plain text, so "./" and "../" reach IsSameFile as written.
    auto path = [&dir](const QString &name) { return name.isEmpty() ? name : dir.path() + '/' + name; };
    QCOMPARE(IsSameFile(path(a), path(b)), same);
    // The answer must not depend on which of the two is the link.
    QCOMPARE(IsSameFile(path(b), path(a)), same);
}

void TestWholeFileWrite::severalFilesAllOrNone_data()
{
    QTest::addColumn<bool>("secondFits");
    QTest::addColumn<bool>("secondIsFirst");
    QTest::addRow("both fit") << true << false;
    QTest::addRow("the second does not fit") << false << false;
    // 200 bytes stay below the limit, so only the shared name can make this row fail.
    QTest::addRow("the second is the first under another name") << true << true;
}

void TestWholeFileWrite::severalFilesAllOrNone()
{
    QFETCH(bool, secondFits);
    QFETCH(bool, secondIsFirst);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath("first");
    const QString second = secondIsFirst ? dir.filePath("./first") : dir.filePath("second");
    QVERIFY(writeFile(first, "old first"));
    if (!secondIsFirst)
        QVERIFY(writeFile(second, "old second"));
    const QByteArray small(100, 'a');
    // The limit below is 1000 bytes: 100 and 200 pass, 5000 does not.
    const QByteArray large(secondFits ? 200 : 5000, 'b');

    FilesWriteResult result;
    {
        // The limit lives only in this block, around the write under test; the old files are made
        // before it and the results read after it. If it were not active, the 5000 bytes would go
        // through and the writer would seem at fault.
        const test::FileSizeLimit limit(1000);
        QVERIFY(limit.active());
        result = WriteWholeFiles({{first, small}, {second, large}});
    }
    const bool written = secondFits && !secondIsFirst;
    QCOMPARE(result.ok(), written);
    QCOMPARE(readFile(first), written ? small : QByteArray("old first"));
    if (!secondIsFirst)
        QCOMPARE(readFile(second), written ? large : QByteArray("old second"));
    if (!written) {
        // failedFile counts from 0. A file too large is reported at its own place, 1, but two
        // names for one file are reported at the first of them, 0.
        QCOMPARE(result.failedFile, secondIsFirst ? 0 : 1);
        QCOMPARE(result.result.problem, secondIsFirst ? FileWriteProblem::SameAsOutput : FileWriteProblem::NotWritten);
    }
    // Nothing is left beside the files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), secondIsFirst ? 1 : 2);
}

void TestWholeFileWrite::aFailedRenameTakesBackTheFilesBeforeIt_data()
{
    QTest::addColumn<bool>("firstExisted");
    QTest::addRow("the first replaced a file") << true;
    // There is no old content to bring back here, so taking the file back means removing it.
    QTest::addRow("the first was new") << false;
}

void TestWholeFileWrite::aFailedRenameTakesBackTheFilesBeforeIt()
{
    // The second file is written whole beside its target, but its rename fails (the target is a mount
    // point: EBUSY). The first, already in place, must go back to what it was.
    QFETCH(bool, firstExisted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath("sheet.json");
    const QString second = dir.filePath("sheet.pdf");
    if (firstExisted)
        QVERIFY(writeFile(first, "old layout"));
    QVERIFY(writeFile(second, "old sheet"));
    // This file is mounted over the second target and has the same content, so the target reads
    // the same with and without the mount.
    QVERIFY(writeFile(dir.filePath("over"), "old sheet"));
    if (QProcess::execute("mount", {"--bind", dir.filePath("over"), second}) != 0)
        QSKIP("no bind mount here (it takes root): the rename cannot be made to fail");
    const FilesWriteResult result = WriteWholeFiles({{first, "new layout"}, {second, "new sheet"}});
    // Unmounted before the first check, because a failing QVERIFY or QCOMPARE returns at once and
    // would leave the mount in place, where it blocks the removal of the temporary folder.
    QProcess::execute("umount", {second});
    QVERIFY(QFile::remove(dir.filePath("over")));
    QVERIFY(!result.ok());
    QCOMPARE(result.failedFile, 1);
    QCOMPARE(result.result.problem, FileWriteProblem::NotCommitted);
    if (firstExisted)
        QCOMPARE(readFile(first), QByteArray("old layout"));
    else
        QVERIFY(!QFile::exists(first));
    // With the mount gone, this reads the file that lay beneath it.
    QCOMPARE(readFile(second), QByteArray("old sheet"));
    // "over" is already removed, so only the targets may remain: both, or the second alone if the
    // first was new. Hidden files count too, so a leftover temporary file with a leading dot is
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), firstExisted ? 2 : 1);
}

void TestWholeFileWrite::aLinkInACircleIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString loop = dir.filePath("loop");
    // A relative target is looked up in the link's own folder, so the link points to itself and
    // following it ends in ELOOP.
    QCOMPARE(::symlink("loop", QFile::encodeName(loop).constData()), 0);
    const FileWriteResult result = WriteWholeFile(loop, "text");
    QVERIFY(!result.ok());
    QCOMPARE(result.osError, ELOOP);
    QVERIFY(QFileInfo(loop).isSymLink()); // still the link, not a file in its place
    // The message must name the cause; only this part of its wording is fixed.
    QVERIFY(FileWriteProblemText(result, 0).contains("symbolic links"));
}

QTEST_APPLESS_MAIN(TestWholeFileWrite)
#include "tst_whole_file_write.moc"
