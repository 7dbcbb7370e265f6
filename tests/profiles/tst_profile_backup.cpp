/*
 * Checks how profile backups are named, pruned, kept apart by charger and refused when rows are
 * missing. Most tests fill a Capsule, hand it to WriteProfileBackup with the set of arrived rows,
 * a root folder and a clock time, and compare the returned BackupOutcome with the files on disk.
 * Passing the time in makes file names predictable; the tests of refused backups can use the
 * current time because no name is expected. Naming and pruning also have tests of their own, which
 * call BackupFileName, IsBackupFileName and PruneBackups directly.
 */
#include "capsule.h"
#include "capsule_rows.h"
#include "messages.h"
#include "profile_backup.h"
#include "profile_file.h"
#include "value_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace kw;
using kw::test::allRows;

namespace {

// Stands in for the message window: it answers at once and keeps the codes, so a test can prove
// that nothing was shown.
class CountingSink : public MessageSink
{
public:
    int ShowMessageByCode(int code, const QString &, const QString & = {}) override
    {
        codes << code;
        return kAnswerOk;
    }
    QList<int> codes;
};

// Leaves an empty file at the path, and would empty one already there, since WriteOnly truncates.
// The file closes when the local QFile goes out of scope.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestProfileBackup : public QObject
{
    Q_OBJECT

private slots:
    void fileNamesSortAsTimes();
    void pruningRemovesOnlyTheOldestOwnFiles();
    void backupIsTheChargersProfile();
    void noBackupOfAnIncompleteProfile_data();
    void noBackupOfAnIncompleteProfile();
    void newBackupIsNeverPruned();
    void chargersSharingTheLowWordKeepApart();
    void noBackupReplacesAnother_data();
    void noBackupReplacesAnother();
    void aFolderNotMadeSaysWhy();
};

void TestProfileBackup::fileNamesSortAsTimes()
{
    // The offset is 3600 seconds, so 11:41:07 local time must appear as 10:41:07 in the name.
    const QDateTime local(QDate(2026, 12, 15), QTime(11, 41, 7), Qt::OffsetFromUTC, 3600);
    QCOMPARE(BackupFileName(local), QStringLiteral("2026-12-15T10-41-07.000Z.pfl")); // UTC, no colon
    // The second argument goes behind the time as "-2", which tells apart backups of the same
    // millisecond.
    QCOMPARE(BackupFileName(local.addMSecs(123), 2), QStringLiteral("2026-12-15T10-41-07.123Z-2.pfl"));
    QVERIFY(IsBackupFileName(BackupFileName(local)));
    QVERIFY(IsBackupFileName(BackupFileName(local, 17)));
    QVERIFY(IsBackupFileName(QStringLiteral("2026-12-15T10-41-07Z.pfl"))); // as older versions named them
    // Plain string comparison has to agree with time, which works because the fields have fixed
    // widths and run from year to millisecond.
    QVERIFY(BackupFileName(local) < BackupFileName(local.addMSecs(1)));
    QVERIFY(BackupFileName(local) < BackupFileName(local.addSecs(1)));
    // Forty days earlier is 5 November, so here the month decides although the day of the month
    // also differs.
    QVERIFY(BackupFileName(local.addDays(-40)) < BackupFileName(local));
    // The whole name has to match: these fail by an extra ending, no time at all, colons in the
    // time, and an extra character in front.
    for (const char *name : {"2026-12-15T10-41-07Z.pfl.bak", "notes.pfl", "2026-12-15T10:41:07Z.pfl", "x2026-12-15T10-41-07Z.pfl"})
        QVERIFY2(!IsBackupFileName(QString::fromLatin1(name)), name);
}

void TestProfileBackup::pruningRemovesOnlyTheOldestOwnFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // Written newest first, so that neither the order of writing nor of listing decides.
    for (int i = kMaxBackupsPerCharger + 2; i >= 0; --i)
        touch(dir.filePath(BackupFileName(first.addSecs(3600 * i))));
    touch(dir.filePath("0000-my-own-notes.pfl")); // sorts first, but is not one of ours
    // Begins like a backup name and differs only in its ending, so a check of the beginning alone
    // would delete it.
    touch(dir.filePath("1999-01-01T00-00-00Z.pfl.old"));

    // The loop made kMaxBackupsPerCharger + 3 backups, for hours 0 up to the limit + 2. Three are
    // too many, so hours 0, 1 and 2 go, and they are reported oldest first.
    const QStringList removed = PruneBackups(dir.path());
    QCOMPARE(removed, (QStringList{BackupFileName(first), BackupFileName(first.addSecs(3600)),
                                   BackupFileName(first.addSecs(7200))}));
    const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // The limit counts backups only; the two foreign files come on top of it.
    QCOMPARE(left.size(), kMaxBackupsPerCharger + 2);
    QVERIFY(left.contains("0000-my-own-notes.pfl") && left.contains("1999-01-01T00-00-00Z.pfl.old"));
    // Hour 3 is the oldest backup that may stay, which catches pruning one too many.
    QVERIFY(left.contains(BackupFileName(first.addSecs(3600 * 3))));
    QVERIFY(PruneBackups(dir.path()).isEmpty()); // at the limit nothing more goes
}

void TestProfileBackup::backupIsTheChargersProfile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Capsule charger;
    // Type 7 and serial number 4711 give the folder name ZLT517-4711 expected below.
    charger.PutDataToCapsule(0, kParTypeLastDigit, 7);
    charger.PutDataToCapsule(0, kParSerialLsb, 4711);
    charger.PutDataToCapsule(0, kParNominalVoltage, 960);
    CountingSink messages;
    const QDateTime time(QDate(2026, 12, 15), QTime(10, 41, 7), Qt::UTC);
    const BackupOutcome backup = WriteProfileBackup(charger, allRows(charger), dir.path(), time, messages);
    QVERIFY(backup.ok());
    QCOMPARE(backup.path, dir.filePath("backups/ZLT517-4711/2026-12-15T10-41-07.000Z.pfl"));
    QFile file(backup.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The backup must equal, byte for byte, what FormatProfileFile makes of the same capsule.
    QCOMPARE(file.readAll(), FormatProfileFile(charger, QString()));
    QVERIFY(messages.codes.isEmpty());
}

void TestProfileBackup::noBackupOfAnIncompleteProfile_data()
{
    QTest::addColumn<QList<int>>("notArrived");
    QTest::addColumn<BackupProblem>("problem");
    // The type and both words of the serial number name the folder, so lacking one of them is
    // NoIdentity; another missing row is Incomplete.
    QTest::addRow("no type") << QList<int>{kParTypeLastDigit} << BackupProblem::NoIdentity;
    QTest::addRow("no serial number") << QList<int>{kParSerialLsb} << BackupProblem::NoIdentity;
    QTest::addRow("no serial high word") << QList<int>{kParSerialMsb} << BackupProblem::NoIdentity;
    QTest::addRow("a profile row") << QList<int>{kParNominalVoltage} << BackupProblem::Incomplete;
    // The last row catches a completeness check that stops one row short.
    QTest::addRow("the last row") << QList<int>{425} << BackupProblem::Incomplete;
}

void TestProfileBackup::noBackupOfAnIncompleteProfile()
{
    QFETCH(QList<int>, notArrived);
    QFETCH(BackupProblem, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Capsule charger;
    // Starting from the full set and taking one row out leaves exactly one reason for refusal. The
    // capsule itself is untouched, so only this set can tell that a row has not arrived.
    QSet<int> arrived = allRows(charger);
    for (int id : notArrived)
        arrived.remove(id);
    CountingSink messages;
    const BackupOutcome backup = WriteProfileBackup(charger, arrived, dir.path(), QDateTime::currentDateTimeUtc(), messages);
    QCOMPARE(backup.problem, problem);
    // The missing row is named for both kinds of problem, not just for Incomplete.
    QCOMPARE(backup.missingRows, notArrived);
    // The rows must therefore be checked before any folder is made.
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()); // not even a folder
}

void TestProfileBackup::newBackupIsNeverPruned()
{
    // A full folder of backups named after now, as a clock that ran ahead leaves it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Capsule charger;
    // Asking BackupFolder for the path puts the prepared files where WriteProfileBackup will put
    // its own.
    const QString folder = BackupFolder(dir.path(), charger);
    QVERIFY(QDir().mkpath(folder));
    // The prepared names lie 1 to kMaxBackupsPerCharger days after this time, so the new backup
    // sorts before them all. Pruning by name alone would delete the file just written.
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 41, 7), Qt::UTC);
    for (int i = 1; i <= kMaxBackupsPerCharger; ++i)
        touch(QDir(folder).filePath(BackupFileName(now.addDays(i))));

    CountingSink messages;
    const BackupOutcome backup = WriteProfileBackup(charger, allRows(charger), dir.path(), now, messages);
    QVERIFY(backup.ok());
    QVERIFY2(QFile::exists(backup.path), "the backup just written was removed");
    // The oldest of the others goes instead.
    QCOMPARE(backup.removed, QStringList{BackupFileName(now.addDays(1))});
    // The new file made one too many and one was removed, so the folder is back at the limit.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), kMaxBackupsPerCharger);
}

void TestProfileBackup::chargersSharingTheLowWordKeepApart()
{
    // Both show serial number 4711 and type ZLT 536; one backup never lands beside the other's.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One time for all three chargers gives them the same file name, so only the folder can keep
    // them apart.
    const QDateTime time(QDate(2026, 12, 15), QTime(10, 41, 7), Qt::UTC);
    QStringList paths;
    QList<QByteArray> contents;
    // The first two differ only in the serial number's high word, the first and third only in
    // type.
    for (const auto &[type, msb] : {std::pair{26, 0}, std::pair{26, 1}, std::pair{27, 0}}) {
        Capsule charger;
        charger.PutDataToCapsule(0, kParTypeLastDigit, type);
        charger.PutDataToCapsule(0, kParSerialMsb, msb);
        charger.PutDataToCapsule(0, kParSerialLsb, 4711);
        charger.PutDataToCapsule(0, kParNominalVoltage, 960 + msb + type);
        CountingSink messages;
        const BackupOutcome backup = WriteProfileBackup(charger, allRows(charger), dir.path(), time, messages);
        QVERIFY(backup.ok());
        paths << backup.path;
        contents << FormatProfileFile(charger, QString());
    }
    // Reading starts after all three backups are written, so a later one overwriting an earlier
    // one would be noticed.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QFile file(paths[i]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents[i]);
    }
    // A high word of 0 adds nothing and 1 adds "-hi1". Type 27 gets its number spelled out instead
    // of a model name, which keeps it out of the folder of type 26.
    QCOMPARE(paths, (QStringList{dir.filePath("backups/ZLT536-4711/2026-12-15T10-41-07.000Z.pfl"),
                                 dir.filePath("backups/ZLT536-4711-hi1/2026-12-15T10-41-07.000Z.pfl"),
                                 dir.filePath("backups/ZLT5xx-type27-4711/2026-12-15T10-41-07.000Z.pfl")}));
}

void TestProfileBackup::noBackupReplacesAnother_data()
{
    QTest::addColumn<int>("secondAfterMs"); ///< the second backup's clock against the first's
    // Both times give the same name, so the second backup needs another one, not the first one's
    // place.
    QTest::addRow("the same millisecond") << 0;
    // 7.250 s becomes 7.650 s, so the milliseconds alone separate the names.
    QTest::addRow("the same second") << 400;
    // The second backup is named 10:40:07.250 and sorts before the first, though it was written
    // later.
    QTest::addRow("the clock set back a minute") << -60'000;
}

void TestProfileBackup::noBackupReplacesAnother()
{
    QFETCH(int, secondAfterMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Capsule before;
    before.PutDataToCapsule(0, kParTypeLastDigit, 9);
    before.PutDataToCapsule(0, kParSerialLsb, 23456);
    before.PutDataToCapsule(0, kParNominalVoltage, 480);
    // The copy differs only in voltage, 480 against 960, so the contents show which profile a file
    // was made of.
    Capsule after = before;
    after.PutDataToCapsule(0, kParNominalVoltage, 960);
    CountingSink messages;
    const QDateTime time(QDate(2026, 12, 15), QTime(10, 41, 7, 250), Qt::UTC);
    const BackupOutcome first = WriteProfileBackup(before, allRows(before), dir.path(), time, messages);
    const BackupOutcome second = WriteProfileBackup(after, allRows(after), dir.path(), time.addMSecs(secondAfterMs), messages);
    QVERIFY(first.ok() && second.ok());
    QVERIFY(first.path != second.path);
    // Each file holds the profile it was made of.
    for (const auto &[backup, profile] : {std::pair{&first, &before}, std::pair{&second, &after}}) {
        QFile file(backup->path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), FormatProfileFile(*profile, QString()));
    }
    // Two files and no more: neither backup replaced the other, and no temporary file stayed
    // behind.
    QCOMPARE(QDir(QFileInfo(first.path).path()).entryList(QDir::Files).size(), 2);
}

void TestProfileBackup::aFolderNotMadeSaysWhy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    touch(dir.filePath("data")); // a file where the data folder should be
    // An untouched capsule is enough, because with all rows arrived the backup gets past the
    // completeness check and fails at the folder.
    Capsule charger;
    CountingSink messages;
    const BackupOutcome backup = WriteProfileBackup(charger, allRows(charger), dir.filePath("data"),
                                                    QDateTime::currentDateTimeUtc(), messages);
    QCOMPARE(backup.problem, BackupProblem::FolderNotMade);
    // The system's error code has to reach the caller: a path that leads through a plain file
    // gives ENOTDIR.
    QCOMPARE(backup.folderError, ENOTDIR);
}

QTEST_GUILESS_MAIN(TestProfileBackup)
#include "tst_profile_backup.moc"
