/*
 * Checks that saving a profile leaves on disk either the complete new file or exactly what was
 * there before. Each test works in a QTemporaryDir of its own, calls SaveProfileFile with a
 * RecordingMessages that collects the reported boxes, and then inspects the folder. A save that is
 * refused or interrupted has to return false, report one message and leave nothing extra in the
 * folder; one that succeeds has to report nothing and keep mode, owner and links. Two tests stop
 * the write by holding a FileSizeLimit for the length of a block.
 */
#include "capsule.h"
#include "file_size_limit.h"
#include "messages.h"
#include "profile_file.h"
#include "scripted_message_box.h"
#include "value_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <sys/resource.h>

using namespace kw;
using kw::test::FileSizeLimit;

namespace {

/// Every file and folder below root with its content (folders map to an empty array).
using FolderContent = QMap<QString, QByteArray>;

// Hidden and system entries are listed too, so a temporary file with a dot name shows up as a
// difference. The keys are relative to root. A file that cannot be opened maps to an empty array,
// just like an empty file or a folder.
FolderContent contentOf(const QString &root)
{
    FolderContent content;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray bytes;
        if (it.fileInfo().isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        content.insert(base.relativeFilePath(path), bytes);
    }
    return content;
}

// Creates or truncates the file. The local QFile closes it on return, so the bytes are on disk for
// the caller's next step.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// The profile being saved: not the defaults, with a comment.
Capsule profileToSave()
{
    Capsule capsule;
    capsule.PutDataToCapsule(0, kParNominalVoltage, 960);
    // A section's rows have 16-bit ids counted from the section's base id; PutDataToCapsule takes
    // such an id as separate high and low bytes.
    capsule.PutDataToCapsule(HiByte(SectionBaseId(2) + kSecMaxCurrent), LoByte(SectionBaseId(2) + kSecMaxCurrent), 333);
    return capsule;
}
const QString kComment = QStringLiteral("neue Kennlinie");

/// A profile file that is already on disk; longer than the size limit below.
QByteArray oldProfile()
{
    // Both the voltage (480 against 960) and the comment differ from what is saved over it, so a
    // comparison of the bytes tells a kept file from a replaced one.
    Capsule capsule;
    capsule.PutDataToCapsule(0, kParNominalVoltage, 480);
    return FormatProfileFile(capsule, QStringLiteral("alte Kennlinie, vor dem Speichern\r\nzweite Zeile"));
}


} // namespace

class TestProfileSaveFailures : public QObject
{
    Q_OBJECT

private slots:
    void saveThatCannotStart_data();
    void saveThatCannotStart();
    void saveStoppedBySizeLimit_data();
    void saveStoppedBySizeLimit();
    void failureDetailInTheMessagesLanguage();
    void successfulSaveReplacesOldFile();
    void onlyRegularFilesAreReplaced_data();
    void onlyRegularFilesAreReplaced();
    void saveKeepsModeAndOwner_data();
    void saveKeepsModeAndOwner();
};

void TestProfileSaveFailures::saveThatCannotStart_data()
{
    QTest::addColumn<QString>("target"); // relative to an empty folder
    QTest::addColumn<bool>("targetIsFolder"); // create the target as a folder holding a file
    QTest::addColumn<int>("code");

    // The folder must not be created on the way: the snapshot before the save is empty and has to
    // be empty afterwards.
    QTest::addRow("missing folder") << QStringLiteral("fehlt/profil.pfl") << false << 76;
    QTest::addRow("target is a folder") << QStringLiteral("profil.pfl") << true << 75;
}

void TestProfileSaveFailures::saveThatCannotStart()
{
    QFETCH(QString, target);
    QFETCH(bool, targetIsFolder);
    QFETCH(int, code);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(target);
    // The file inside makes the folder non-empty, so the comparison at the end also shows that its
    // content survived.
    if (targetIsFolder) {
        QVERIFY(QDir(dir.path()).mkdir(target));
        QVERIFY(writeFile(path + QStringLiteral("/darin.pfl"), oldProfile()));
    }
    const FolderContent before = contentOf(dir.path());

    test::RecordingMessages messages;
    QVERIFY(!SaveProfileFile(profileToSave(), kComment, path, messages));

    // The size comes first because a failed QCOMPARE leaves the function, so the accesses to entry
    // 0 are not reached with an empty list.
    QCOMPARE(messages.reported.size(), 1);
    QCOMPARE(messages.reported[0].code, code);
    // The box names the file in its main text.
    QCOMPARE(messages.reported[0].text, path);
    QCOMPARE(contentOf(dir.path()), before);
}

void TestProfileSaveFailures::saveStoppedBySizeLimit_data()
{
    QTest::addColumn<int>("limit");

    // Nothing can be written at all.
    QTest::addRow("no room") << 0;
    // The first part of the file is written, the rest is refused.
    QTest::addRow("room for part of the file") << 1000;
}

void TestProfileSaveFailures::saveStoppedBySizeLimit()
{
    QFETCH(int, limit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("profil.pfl"));
    QVERIFY(writeFile(path, oldProfile()));
    const FolderContent before = contentOf(dir.path());
    // Precondition of the test: if the new file fitted into the limit, the save would rightly
    // succeed and nothing would have been interrupted.
    QVERIFY(FormatProfileFile(profileToSave(), kComment).size() > limit);

    test::RecordingMessages messages;
    // Starts as true so that only a save that really ran and returned false can pass the check
    // below.
    bool saved = true;
    bool limited = false;
    {
        // The results go into locals and are judged after the block, when the limit object is
        // gone. Until then the limit counts for the files this process writes, a test log
        // included.
        const FileSizeLimit sizeLimit{rlim_t(limit)};
        limited = sizeLimit.active();
        if (limited)
            saved = SaveProfileFile(profileToSave(), kComment, path, messages);
    }
    QVERIFY(limited);

    QVERIFY2(!saved, qPrintable(QStringLiteral("reported as saved; the file now holds %1 of %2 bytes")
                                    .arg(QFileInfo(path).size())
                                    .arg(FormatProfileFile(profileToSave(), kComment).size())));
    QCOMPARE(messages.reported.size(), 1);
    // The exact code is left open here; it only has to lie between 1 and 999.
    QVERIFY2(messages.reported[0].code > 0 && messages.reported[0].code < 1000,
             qPrintable(QString::number(messages.reported[0].code)));
    QCOMPARE(messages.reported[0].text, path);
    // The old file is still there as it was, and no temporary file is left beside it.
    QCOMPARE(contentOf(dir.path()), before);
}

void TestProfileSaveFailures::failureDetailInTheMessagesLanguage()
{
    // Messages shown in the German interface.
    struct GermanMessages : test::RecordingMessages
    {
        int languageOffset() const override { return Language::kGerman; }
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("profil.pfl"));
    GermanMessages messages;
    {
        // With a limit of 0 the very first byte is refused, so the reason reported is the system's
        // "file too large", here expected in German after the path and a colon.
        const FileSizeLimit sizeLimit{rlim_t(0)};
        QVERIFY(sizeLimit.active());
        QVERIFY(!SaveProfileFile(profileToSave(), kComment, path, messages));
    }
    QCOMPARE(messages.reported.size(), 1);
    QCOMPARE(messages.reported[0].detail, path + QString::fromUtf8(": Die Datei ist zu groß"));
}

void TestProfileSaveFailures::successfulSaveReplacesOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("profil.pfl"));
    // Longer than the new file, so a save that does not truncate leaves its tail behind.
    QVERIFY(writeFile(path, oldProfile() + QByteArray(20000, 'x')));

    test::RecordingMessages messages;
    QVERIFY(SaveProfileFile(profileToSave(), kComment, path, messages));
    QVERIFY(messages.reported.isEmpty());
    // Comparing the whole folder also catches a temporary file left beside the profile. The extra
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    QCOMPARE(contentOf(dir.path()), (FolderContent{{QStringLiteral("profil.pfl"), FormatProfileFile(profileToSave(), kComment)}}));
}

void TestProfileSaveFailures::onlyRegularFilesAreReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");

    QTest::addRow("fifo") << "fifo" << false;
    QTest::addRow("link to a fifo") << "fifo" << true;
    // What "-o /dev/null" would do to the system's, shown on a node of the same kind in a test folder.
    QTest::addRow("character device") << "device" << false;
}

void TestProfileSaveFailures::onlyRegularFilesAreReplaced()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString node = dir.filePath(QStringLiteral("knoten"));
    const QByteArray nodeName = QFile::encodeName(node);
    // Anyone may make a fifo, so failing there is an error. A device node needs privileges, so
    // when mknod fails the row is skipped instead.
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(nodeName.constData(), 0600), 0);
    } else if (::mknod(nodeName.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        QSKIP("device nodes can only be made by root");
    }
    QString path = node;
    if (throughLink) {
        path = dir.filePath(QStringLiteral("link.pfl"));
        QVERIFY(QFile::link(node, path));
    }

    test::RecordingMessages messages;
    // Opening a fifo for writing blocks until a reader turns up, so a save that opened the target
    // before checking its kind would hang here instead of failing.
    QVERIFY(!SaveProfileFile(profileToSave(), kComment, path, messages));
    QCOMPARE(messages.reported.size(), 1);
    QCOMPARE(messages.reported[0].code, int(kMsgNotARegularFile));
    // The message names the path the caller gave, which is the link and not the node behind it.
    QCOMPARE(messages.reported[0].text, path);

    struct stat info {};
    // lstat looks at the node itself without following links, so a regular file put in its place
    // would be noticed.
    QCOMPARE(::lstat(nodeName.constData(), &info), 0);
    QVERIFY(kind == "fifo" ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode));
    // One entry for the node and one more for the link; anything beyond that is a leftover of the
    // save. Fifos and devices are listed only with the System filter.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             throughLink ? 2 : 1);
}

void TestProfileSaveFailures::saveKeepsModeAndOwner_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<int>("mode");

    QTest::addRow("file readable by its group only") << false << 0640;
    QTest::addRow("private file") << false << 0600;
    QTest::addRow("through a link to the file") << true << 0640;
}

void TestProfileSaveFailures::saveKeepsModeAndOwner()
{
    QFETCH(bool, throughLink);
    QFETCH(int, mode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("profil.pfl"));
    const QByteArray targetName = QFile::encodeName(target);
    QVERIFY(writeFile(target, oldProfile()));
    // Set after the file was written, because the mode a new file gets depends on the umask of
    // whoever runs the test.
    QCOMPARE(::chmod(targetName.constData(), mode_t(mode)), 0);
    // Another user's file, as root sees it when saving over it; without root, the user's own.
    const bool root = ::geteuid() == 0;
    // The ids are given as numbers and need no matching account. As root they differ from the ids
    // a newly created file would normally get, so a save that builds a new file has to restore
    // them. Without root, chown sets the ids the process already has.
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 4322 : ::getegid();
    QCOMPARE(::chown(targetName.constData(), owner, group), 0);
    QString path = target;
    if (throughLink) {
        path = dir.filePath(QStringLiteral("link.pfl"));
        QVERIFY(QFile::link(target, path));
    }

    test::RecordingMessages messages;
    QVERIFY(SaveProfileFile(profileToSave(), kComment, path, messages));
    QVERIFY(messages.reported.isEmpty());

    struct stat info {};
    QCOMPARE(::lstat(targetName.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    // The mask drops the file type and keeps the permissions together with the set-id and sticky
    // bits, so an extra bit such as setuid would fail the comparison too.
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(info.st_uid, owner);
    QCOMPARE(info.st_gid, group);
    // Read from the target and not through the link, so the new content is shown to have reached
    // the file the link points to.
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), FormatProfileFile(profileToSave(), kComment));
    if (throughLink) {
        // The link still points to the file it did.
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
    }
}

QTEST_APPLESS_MAIN(TestProfileSaveFailures)
#include "tst_profile_save_failures.moc"
