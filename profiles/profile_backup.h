#pragma once

#include "whole_file_write.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kw {

class Capsule;
class MessageSink;

/// Backups kept per charger; a new one beyond that removes the oldest.
inline constexpr int kMaxBackupsPerCharger = 100;

/// The program's data folder (QStandardPaths::AppDataLocation), under which backups/ lies.
QString DefaultDataFolder();

/// <dataFolder>/backups/<ChargerFileName>, "ZLT519-23456" from the identity rows of charger.
QString BackupFolder(const QString &dataFolder, const Capsule &charger);

/// The file name of a backup made at time, in UTC, to the millisecond: "2026-12-15T10-41-07.123Z.pfl",
/// with "-2", "-3", … before ".pfl" for the counter-th backup of the same millisecond. Names sort as
/// the times do, and hold no colon (not allowed in Windows file names).
QString BackupFileName(const QDateTime &time, int counter = 1);
/// Whether name is one that BackupFileName makes; only such files are ever removed.
bool IsBackupFileName(const QString &name);

enum class BackupProblem {
    None,
    NoIdentity,    ///< the charger's type or serial number did not come from it
    Incomplete,    ///< rows of the profile did not come from the charger
    FolderNotMade, ///< the backup folder could not be made
    NotWritten,    ///< the file could not be written (the message sink was told why)
};

struct BackupOutcome
{
    BackupProblem problem = BackupProblem::None;
    QString path;           ///< the backup file (also when it could not be written); empty before a folder was known
    QList<int> missingRows; ///< NoIdentity, Incomplete: the rows that did not arrive, in table order
    QStringList removed;    ///< older backups removed to keep the limit
    int folderError = 0;    ///< FolderNotMade: the system's error number (SystemErrorText words it)
    bool ok() const { return problem == BackupProblem::None; }
};

/// Writes charger, a profile received from the charger, as its backup under dataFolder with the
/// program's safe save (never onto one of others). arrived holds the ids that came from the charger: a
/// profile with any row that did not (a default in its place would pass for the charger's value), or
/// without the type and both words of the serial number, is not written. After the write, the oldest
/// backups beyond kMaxBackupsPerCharger are removed; the one just written is never among them.
BackupOutcome WriteProfileBackup(const Capsule &charger, const QSet<int> &arrived, const QString &dataFolder,
                                 const QDateTime &time, MessageSink &messages, const FilesInUse &others = {});

/// Removes the oldest backups in folder (by name, which is by the time of writing) so that keep remain.
/// newest, the name of the backup just written, counts as the newest whatever its name and is never
/// removed. Files not named by BackupFileName are left alone and not counted. Returns the names removed.
QStringList PruneBackups(const QString &folder, int keep = kMaxBackupsPerCharger, const QString &newest = {});

} // namespace kw
