#include "profile_backup.h"

#include "capsule.h"
#include "identity_texts.h"
#include "profile_file.h"
#include "value_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace kw {

namespace {

const QString kFileSuffix = QStringLiteral(".pfl");
/// Names tried for one backup before it counts as not written (a folder full of the same millisecond).
constexpr int kMaxBackupNameTries = 1000;

} // namespace

QString DefaultDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString BackupFolder(const QString &dataFolder, const Capsule &charger)
{
    return QDir(dataFolder).filePath(QStringLiteral("backups/") + ChargerFileName(charger));
}

QString BackupFileName(const QDateTime &time, int counter)
{
    QString name = time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz")) + QStringLiteral("Z");
    if (counter > 1)
        name += QLatin1Char('-') + QString::number(counter);
    return name + kFileSuffix;
}

bool IsBackupFileName(const QString &name)
{
    // With milliseconds and a counter since names had to be unique within a second; without, as before.
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d(\\.\\d{3})?Z(-\\d+)?\\.pfl$"));
    return pattern.match(name).hasMatch();
}

BackupOutcome WriteProfileBackup(const Capsule &charger, const QSet<int> &arrived, const QString &dataFolder,
                                 const QDateTime &time, MessageSink &messages, const FilesInUse &others)
{
    BackupOutcome outcome;
    // The folder is named by the type and serial number: without them from this charger, a backup
    // would land beside another charger's.
    for (int id : {kParTypeLastDigit, kParSerialMsb, kParSerialLsb}) {
        if (!arrived.contains(id))
            outcome.missingRows << id;
    }
    if (!outcome.missingRows.isEmpty()) {
        outcome.problem = BackupProblem::NoIdentity;
        return outcome;
    }
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (charger.GetNextPar(hi, lo, hi, lo)) {
        if (!arrived.contains(MakeParID(hi, lo)))
            outcome.missingRows << MakeParID(hi, lo);
    }
    if (!outcome.missingRows.isEmpty()) {
        outcome.problem = BackupProblem::Incomplete;
        return outcome;
    }

    const QString folder = BackupFolder(dataFolder, charger);
    outcome.path = QDir(folder).filePath(BackupFileName(time));
    if (!MakeFolderPath(folder, &outcome.folderError)) {
        outcome.problem = BackupProblem::FolderNotMade;
        return outcome;
    }
    // A name no other backup has, taken before the file is written: two sends within the same
    // millisecond, another process, or a clock set back never write over a backup. The empty file
    // holds the name until the whole file replaces it.
    QString name;
    for (int counter = 1; name.isEmpty() && counter <= kMaxBackupNameTries; ++counter) {
        QFile reserved(QDir(folder).filePath(BackupFileName(time, counter)));
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            name = QFileInfo(reserved.fileName()).fileName();
        else if (!reserved.exists())
            break; // not a name that is taken: the folder cannot take a file
    }
    if (name.isEmpty()) {
        outcome.problem = BackupProblem::NotWritten;
        return outcome;
    }
    outcome.path = QDir(folder).filePath(name);
    // No comment: the file holds what the charger holds, as the charger's own profile file would.
    if (!SaveProfileFile(charger, QString(), outcome.path, messages, others)) {
        QFile::remove(outcome.path); // the reserved name, still empty
        outcome.problem = BackupProblem::NotWritten;
        return outcome;
    }
    outcome.removed = PruneBackups(folder, kMaxBackupsPerCharger, name);
    return outcome;
}

QStringList PruneBackups(const QString &folder, int keep, const QString &newest)
{
    QStringList backups;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (IsBackupFileName(name) && name != newest)
            backups << name;
    }
    // The one just written is the newest whatever its name says (a clock set back names it earlier than
    // the rest): it is kept and counts as one of those kept.
    if (!newest.isEmpty() && QFileInfo(dir.filePath(newest)).isFile())
        --keep;
    QStringList removed;
    keep = std::max(keep, 0);
    for (qsizetype i = 0; i + keep < backups.size(); ++i) {
        if (QFile::remove(dir.filePath(backups[i])))
            removed << backups[i];
    }
    return removed;
}

} // namespace kw
