#include "profile_backup.h"

#include "capsule.h"
#include "identity_texts.h"
#include "profile_file.h"
#include "value_helpers.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace kw {

namespace {

const QString kFileSuffix = QStringLiteral(".pfl");

} // namespace

QString DefaultDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString BackupFolder(const QString &dataFolder, const Capsule &charger)
{
    const QString chargerName = GetDeviceTypeText(charger).remove(QLatin1Char(' ')) + QLatin1Char('-')
                                + GetSerialNumberText(charger);
    return QDir(dataFolder).filePath(QStringLiteral("backups/") + chargerName);
}

QString BackupFileName(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) + QStringLiteral("Z") + kFileSuffix;
}

bool IsBackupFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ\\.pfl$"));
    return pattern.match(name).hasMatch();
}

BackupOutcome WriteProfileBackup(const Capsule &charger, const QSet<int> &arrived, const QString &dataFolder,
                                 const QDateTime &time, MessageSink &messages, const FilesInUse &others)
{
    BackupOutcome outcome;
    // The folder is named by the type and serial number: without them from this charger, a backup
    // would land beside another charger's.
    for (int id : {kParTypeLastDigit, kParSerialLsb}) {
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
    if (!QDir().mkpath(folder)) {
        outcome.problem = BackupProblem::FolderNotMade;
        return outcome;
    }
    // No comment: the file holds what the charger holds, as the charger's own profile file would.
    if (!SaveProfileFile(charger, QString(), outcome.path, messages, others)) {
        outcome.problem = BackupProblem::NotWritten;
        return outcome;
    }
    outcome.removed = PruneBackups(folder);
    return outcome;
}

QStringList PruneBackups(const QString &folder, int keep)
{
    QStringList backups;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (IsBackupFileName(name))
            backups << name;
    }
    QStringList removed;
    keep = std::max(keep, 0);
    for (qsizetype i = 0; i + keep < backups.size(); ++i) {
        if (QFile::remove(dir.filePath(backups[i])))
            removed << backups[i];
    }
    return removed;
}

} // namespace kw
