#pragma once

#include "locked_profile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kw {

class Language;

/// One port of a station as its file names it.
struct StationPortEntry
{
    QString device; ///< the serial device (/dev/serial/by-path/… keeps a port's name across reboots)
    QString label;  ///< what the operator reads on the tile; the device when the file gives none
};

/// The engineer's set-up of a production station, as a .kwstation file holds it:
/// {"station": "EOL-3", "profile": "line.pfl", "sha256": "…", "ports": [{"device": "…", "label": "A"}],
///  "sheets": "sheets/", "backups": true, "results": ""}.
/// Read, every path is absolute: a relative one in the file is taken from the file's folder.
struct StationFile
{
    QString path;       ///< the file itself, absolute
    QString station;
    QString profile;    ///< the profile file
    QString sha256;     ///< the profile's SHA-256 as the engineer locked it, lower-case hex
    QList<StationPortEntry> ports;
    QString sheets;     ///< folder of the data sheets; empty: no sheets
    bool backups = true; ///< each charger's profile is backed up to backupFolder() first
    QString results;    ///< a results location (ParseResultsLocation); empty: the default database

    /// "backups" beside the station file, or empty when backups are off.
    QString backupFolder() const;
    QStringList devices() const;
    /// The label of device; the device itself when it is none of the file's.
    QString labelOf(const QString &device) const;
};

enum class StationFileProblem {
    None,
    Unreadable,   ///< the file cannot be opened or read (detail: the system's reason)
    NotJson,      ///< detail: the parser's reason and where
    NotAnObject,  ///< the JSON is no object
    MissingField, ///< detail: the field
    WrongType,    ///< detail: the field
    NoPorts,      ///< the port list is empty
    EmptyDevice,  ///< detail: the 1-based position in the port list
    DoublePort,   ///< detail: the device named twice
    BadSha256,    ///< detail: the text that is no SHA-256
    NotOneLine,   ///< detail: the field whose text holds a line break or another control character
};

struct StationFileError
{
    StationFileProblem problem = StationFileProblem::None;
    QString path;
    QString detail;
    int osError = 0; ///< Unreadable: errno when known (the text is then in the reader's language)
};

struct StationFileRead
{
    std::optional<StationFile> file; ///< set only when the whole file is valid
    StationFileError error;
};

/// Reads the station file at path. Never looks at the profile (see LockStationProfile).
StationFileRead ReadStationFile(const QString &path);
/// Parses the bytes of a station file; path resolves its relative paths and names it in errors.
StationFileRead ParseStationFile(const QByteArray &bytes, const QString &path);

/// The file's JSON, with paths below the file's folder written relative to it (the set-up can move
/// with its folder).
QByteArray StationFileJson(const StationFile &file);
/// Writes file as JSON to file.path whole (an old file stays as it was when the write fails); empty on
/// success, else why not, in language.
QString WriteStationFile(const StationFile &file, const Language &language);

/// One line for a person, in language; empty for None.
QString StationFileErrorText(const StationFileError &error, const Language &language);

enum class StationProfileProblem {
    None,
    Unreadable, ///< the profile is no whole profile file (detail says why)
    Mismatch,   ///< its SHA-256 is not the file's: it changed since the engineer locked it
};

struct StationProfileLock
{
    std::shared_ptr<const LockedProfile> profile; ///< set only when read and matching
    StationProfileProblem problem = StationProfileProblem::None;
    QString detail;
};

/// Reads the station's profile once and checks it against the SHA-256 of the file: a station never
/// programs a profile the engineer did not lock.
StationProfileLock LockStationProfile(const StationFile &file, const Language &language);
/// One line for a person naming the profile (and for Mismatch both SHA-256), in language; empty for None.
QString StationProfileLockText(const StationFile &file, const StationProfileLock &lock, const Language &language);

} // namespace kw
