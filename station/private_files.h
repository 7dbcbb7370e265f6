#pragma once

#include <QString>

namespace kw {

/// What a station makes (results, spool, backups, sheets) is for the line, not for every account of
/// the computer: files 0640, folders 0750, the group the line's (the folder's or the account's).
inline constexpr int kPrivateFileMode = 0640;
inline constexpr int kPrivateFolderMode = 0750;

/// Makes folder and the folders above it that are missing, each 0750; false when it is no folder then.
bool MakePrivateFolder(const QString &folder);

/// Makes path as an empty 0640 file when nothing is there yet (a file that exists keeps its mode), so
/// that a database opened on it next is not made with the mode of the umask.
void MakePrivateFileIfMissing(const QString &path);

/// The mask a station process makes its files with: no rights for others (027).
void UseStationFileMask();

} // namespace kw
