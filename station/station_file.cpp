/*
 * Turns a station's JSON file into a StationFile and back, and locks the profile it names. Reading
 * runs from the file's bytes through the text fields, the backups flag and the ports, and stops at
 * the first problem, which is kept as a code with a path and a detail and becomes text only when
 * asked for. In memory the paths are absolute, taken from the station file's folder; writing
 * shortens those below that folder again. The profile is then read on its own and must match the
 * SHA-256 in the station file.
 */
#include "station_file.h"

#include "file_errors.h"
#include "runtime_errors.h"
#include "string_table.h"
#include "whole_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace kw {

namespace {

// The text number for NotOneLine stands apart from the other problems: 5300 to 5308 belong to
// them, and 5309 to 5313 to the profile lock and to writing.
constexpr int kTextNotOneLine = 5314;

/// A station file is a few hundred bytes; anything far larger is no station file.
constexpr qint64 kMaxStationFileBytes = 1 << 20;
constexpr QLatin1StringView kSqlitePrefix("sqlite:");

// The station stays empty in the result, so a caller never sees a half-filled one. osError is not
// set here; ReadStationFile adds it where it has one.
StationFileRead failure(StationFileProblem problem, const QString &path, const QString &detail = {})
{
    return {std::nullopt, {problem, path, detail}};
}

// An absolute path is only cleaned. In /srv/st, "../p/a.txt" becomes /srv/p/a.txt. An empty path
// must stay empty: absoluteFilePath would make it the folder itself, and left-out sheets would
// look as if they were given.
QString resolved(const QDir &folder, const QString &path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

/// A path below folder as relative to it, any other as it is.
QString relativeIfBelow(const QDir &folder, const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString relative = folder.relativeFilePath(path);
    // Outside the folder the relative form starts with "..", and on another Windows drive it is
    // still absolute; both keep the path as given. For /srv/st, /srv/st/sheets becomes "sheets",
    // while /srv/p stays /srv/p.
    return relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative) ? path : relative;
}

/// A results location with its file taken from the station file's folder: an URL stays as it is.
QString resolvedResults(const QDir &folder, const QString &results)
{
    if (results.isEmpty() || results.contains(QLatin1String("://")))
        return results;
    // The prefix is taken off first, or it would be read as part of a file name. In /srv/st,
    // "sqlite:r.db" becomes "sqlite:/srv/st/r.db".
    if (results.startsWith(kSqlitePrefix))
        return kSqlitePrefix + resolved(folder, results.mid(kSqlitePrefix.size()));
    return resolved(folder, results);
}

// The inverse of resolvedResults, with the same cases in the same order; a form added to one needs
// its counterpart in the other, or a location changes when the file is written and read back.
QString relativeResults(const QDir &folder, const QString &results)
{
    if (results.isEmpty() || results.contains(QLatin1String("://")))
        return results;
    if (results.startsWith(kSqlitePrefix))
        return kSqlitePrefix + relativeIfBelow(folder, results.mid(kSqlitePrefix.size()));
    return relativeIfBelow(folder, results);
}

/// Where the profile, the sheets and the results are, as the station file writes them: before a path
/// is taken from the file's folder.
struct StationFileTexts
{
    QString profile;
    QString sheets;
    QString results;
};

/// Reads the text fields into station and texts. A missing text field is an error where the station
/// cannot work without it; sheets and results may be left out (no sheets, the default database).
std::optional<StationFileRead> readTextFields(const QJsonObject &object, const QString &absolute, StationFile &station,
                                             StationFileTexts &texts)
{
    // No value returned means the field is fine. JSON null counts as left out, and an optional
    // field left out does not touch out, which keeps its default.
    const auto text = [&](const char *key, bool required, QString &out) -> std::optional<StationFileRead> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            if (required)
                return failure(StationFileProblem::MissingField, absolute, QLatin1String(key));
            return std::nullopt;
        }
        if (!value.isString())
            return failure(StationFileProblem::WrongType, absolute, QLatin1String(key));
        out = value.toString().trimmed();
        // Checked after trimming, so a required field of blanks only is reported as missing.
        if (required && out.isEmpty())
            return failure(StationFileProblem::MissingField, absolute, QLatin1String(key));
        return std::nullopt;
    };
    // The order of this table decides which problem is reported when several fields are bad: the
    // first one ends the reading.
    for (const auto &[key, required, out] :
         {std::tuple<const char *, bool, QString *>{"station", true, &station.station},
          {"profile", true, &texts.profile},
          {"sha256", true, &station.sha256},
          {"sheets", false, &texts.sheets},
          {"results", false, &texts.results}}) {
        if (auto bad = text(key, required, *out))
            return *bad;
    }
    return std::nullopt;
}

/// Reads entry i of the ports list, a device or an object with a device and a label, into port.
std::optional<StationFileRead> readPort(const QJsonValue &entry, qsizetype i, const QString &absolute, StationPortEntry &port)
{
    if (entry.isString()) {
        port.device = entry.toString().trimmed();
    } else if (entry.isObject()) {
        const QJsonValue device = entry.toObject().value(QLatin1String("device"));
        const QJsonValue label = entry.toObject().value(QLatin1String("label"));
        // A missing device passes here: it turns into an empty string below, which readPorts
        // reports as EmptyDevice. A null device is a wrong type, while a null label counts as left
        // out. Entries are numbered from 1 in messages, so the first is ports[1].
        if ((!device.isUndefined() && !device.isString()) || (!label.isUndefined() && !label.isNull() && !label.isString()))
            return failure(StationFileProblem::WrongType, absolute, QStringLiteral("ports[%1]").arg(i + 1));
        port.device = device.toString().trimmed();
        port.label = label.toString().trimmed();
    } else {
        return failure(StationFileProblem::WrongType, absolute, QStringLiteral("ports[%1]").arg(i + 1));
    }
    return std::nullopt;
}

/// Reads the ports into station, each device once; a port without a label is labelled with its device.
std::optional<StationFileRead> readPorts(const QJsonObject &object, const QString &absolute, StationFile &station)
{
    const QJsonValue ports = object.value(QLatin1String("ports"));
    if (ports.isUndefined() || ports.isNull())
        return failure(StationFileProblem::MissingField, absolute, QStringLiteral("ports"));
    if (!ports.isArray())
        return failure(StationFileProblem::WrongType, absolute, QStringLiteral("ports"));
    // Devices are compared as trimmed text, case included: "COM3" and " COM3 " are a duplicate,
    // "COM3" and "com3" are two ports.
    QSet<QString> seen;
    const QJsonArray portList = ports.toArray();
    for (qsizetype i = 0; i < portList.size(); ++i) {
        StationPortEntry port;
        if (std::optional<StationFileRead> bad = readPort(portList.at(i), i, absolute, port))
            return bad;
        if (port.device.isEmpty())
            return failure(StationFileProblem::EmptyDevice, absolute, QString::number(i + 1));
        if (seen.contains(port.device))
            return failure(StationFileProblem::DoublePort, absolute, port.device);
        seen.insert(port.device);
        // Filled in only after the device is known to be non-empty, so a port in the list has a
        // label to show.
        if (port.label.isEmpty())
            port.label = port.device;
        station.ports << port;
    }
    return std::nullopt;
}

} // namespace

QString StationFile::backupFolder() const
{
    // An empty path tells the caller that backups are off.
    if (!backups)
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteDir().filePath(QStringLiteral("backups")));
}

QStringList StationFile::devices() const
{
    QStringList list;
    for (const StationPortEntry &port : ports)
        list << port.device;
    return list;
}

// An unknown device comes back as its own label, so the caller has a text to show in either case.
QString StationFile::labelOf(const QString &device) const
{
    for (const StationPortEntry &port : ports) {
        if (port.device == device)
            return port.label;
    }
    return device;
}

StationFileRead ReadStationFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(absolute);
    // Existence is tested first, because a missing file is also not readable and would otherwise
    // be reported as EACCES. A folder gets its own code before anything tries to open it.
    const int osError = !info.exists() ? ENOENT : info.isDir() ? EISDIR : !info.isReadable() ? EACCES : 0;
    if (osError != 0) {
        StationFileRead read = failure(StationFileProblem::Unreadable, absolute);
        read.error.osError = osError;
        return read;
    }
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly))
        return failure(StationFileProblem::Unreadable, absolute, file.errorString());
    // One byte more than the limit is enough to tell a file that is too large without loading it
    // whole: 1048576 bytes pass, 1048577 do not.
    const QByteArray bytes = file.read(kMaxStationFileBytes + 1);
    // A failed read can also give short or empty bytes, so it is told apart here, before the
    // parser would call them bad JSON.
    if (file.error() != QFileDevice::NoError)
        return failure(StationFileProblem::Unreadable, absolute, file.errorString());
    if (bytes.size() > kMaxStationFileBytes)
        return failure(StationFileProblem::NotJson, absolute, QStringLiteral("> %1 bytes").arg(kMaxStationFileBytes));
    return ParseStationFile(bytes, absolute);
}

// The bytes come from the caller; path is not opened here. It gives the folder that relative paths
// are taken from, and the name shown in errors.
StationFileRead ParseStationFile(const QByteArray &bytes, const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QDir folder = QFileInfo(absolute).absoluteDir();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(StationFileProblem::NotJson, absolute,
                       QStringLiteral("%1 (%2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return failure(StationFileProblem::NotAnObject, absolute);
    const QJsonObject object = document.object();

    StationFile station;
    station.path = absolute;
    StationFileTexts texts;
    if (std::optional<StationFileRead> bad = readTextFields(object, absolute, station, texts))
        return *bad;
    // The station's name goes into every record, CSV row and output line: one line of text.
    if (std::any_of(station.station.cbegin(), station.station.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return failure(StationFileProblem::NotOneLine, absolute, QStringLiteral("station"));
    // In this pattern $ would also match before a final newline, but readTextFields has already
    // trimmed the text. Static, so it is compiled once.
    static const QRegularExpression kSha256(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!kSha256.match(station.sha256).hasMatch())
        return failure(StationFileProblem::BadSha256, absolute, station.sha256);
    // Upper-case digits are accepted, but the station keeps one spelling.
    station.sha256 = station.sha256.toLower();
    station.profile = resolved(folder, texts.profile);
    station.sheets = resolved(folder, texts.sheets);
    station.results = resolvedResults(folder, texts.results);

    const QJsonValue backups = object.value(QLatin1String("backups"));
    // Left out or null, the flag keeps the default of StationFile.
    if (!backups.isUndefined() && !backups.isNull()) {
        if (!backups.isBool())
            return failure(StationFileProblem::WrongType, absolute, QStringLiteral("backups"));
        station.backups = backups.toBool();
    }

    if (std::optional<StationFileRead> bad = readPorts(object, absolute, station))
        return *bad;
    // An empty list gets through readPorts without an error and ends here as NoPorts; a file with
    // no "ports" at all was already a MissingField.
    if (station.ports.isEmpty())
        return failure(StationFileProblem::NoPorts, absolute);
    return {station, {}};
}

// Paths below the station file's folder are written relative to it, so that folder can move
// together with them. file.path must be set, as the folder is derived from it.
QByteArray StationFileJson(const StationFile &file)
{
    const QDir folder = QFileInfo(QFileInfo(file.path).absoluteFilePath()).absoluteDir();
    QJsonArray ports;
    for (const StationPortEntry &port : file.ports)
        ports.append(QJsonObject{{QStringLiteral("device"), port.device}, {QStringLiteral("label"), port.label}});
    QString sheets = relativeIfBelow(folder, file.sheets);
    // The slash marks a folder for the reader of the file and is added only to a shortened path:
    // /srv/st/sheets is written as "sheets/". Reading it back drops the slash again through
    // cleanPath.
    if (!sheets.isEmpty() && sheets != file.sheets && !sheets.endsWith(QLatin1Char('/')))
        sheets += QLatin1Char('/');
    // QJsonObject keeps its keys sorted, so the file lists them by name and not in the order given
    // here.
    const QJsonObject object{{QStringLiteral("station"), file.station},
                             {QStringLiteral("profile"), relativeIfBelow(folder, file.profile)},
                             {QStringLiteral("sha256"), file.sha256},
                             {QStringLiteral("ports"), ports},
                             {QStringLiteral("sheets"), sheets},
                             {QStringLiteral("backups"), file.backups},
                             {QStringLiteral("results"), relativeResults(folder, file.results)}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// An empty string means the file was written; otherwise the result is the text to show.
QString WriteStationFile(const StationFile &file, const Language &language)
{
    const FileWriteResult written = WriteWholeFile(file.path, StationFileJson(file));
    if (written.ok())
        return {};
    // Both values go into one arg() call, which replaces them in a single pass: a "%2" inside a
    // path is left alone.
    return language.GetResText(5312).arg(file.path, FileWriteProblemText(written, language.offset()));
}

QString StationFileErrorText(const StationFileError &error, const Language &language)
{
    switch (error.problem) {
    case StationFileProblem::None:
        return {};
    case StationFileProblem::Unreadable:
        // A system error code is put into words in the user's language; without one, the text kept
        // when the failure happened is shown as it is.
        return language.GetResText(5300).arg(error.path, error.osError != 0 ? SystemErrorText(error.osError, language.offset())
                                                                            : error.detail);
    case StationFileProblem::NotJson:
        return language.GetResText(5301).arg(error.path, error.detail);
    case StationFileProblem::NotAnObject:
        return language.GetResText(5302).arg(error.path);
    case StationFileProblem::MissingField:
        return language.GetResText(5303).arg(error.path, error.detail);
    case StationFileProblem::WrongType:
        return language.GetResText(5304).arg(error.path, error.detail);
    case StationFileProblem::NoPorts:
        return language.GetResText(5305).arg(error.path);
    case StationFileProblem::EmptyDevice:
        return language.GetResText(5306).arg(error.path, error.detail);
    case StationFileProblem::DoublePort:
        return language.GetResText(5307).arg(error.path, error.detail);
    case StationFileProblem::BadSha256:
        return language.GetResText(5308).arg(error.path, error.detail);
    case StationFileProblem::NotOneLine:
        return language.GetResText(kTextNotOneLine).arg(error.path, error.detail);
    }
    return {};
}

// Gives a profile only when all checks pass; on a failure it is null and the detail depends on the
// problem: a text for Unreadable, the hash found for Mismatch.
StationProfileLock LockStationProfile(const StationFile &file, const Language &language)
{
    const LockedProfileRead read = ReadLockedProfile(file.profile);
    if (!read.profile) {
        QString detail;
        // Tells a file that could not be read from one that was read but gave no profile. The
        // first uses the system's error where there is one and a general text otherwise.
        if (read.report.fileProblem != ProfileFileProblem::None)
            detail = read.report.osError != 0 ? SystemErrorText(read.report.osError, language.offset())
                                              : language.GetResText(5311);
        else
            detail = language.GetResText(5313);
        return {nullptr, StationProfileProblem::Unreadable, detail};
    }
    // Every port starts from the built-in defaults: a file that leaves rows to them would program them.
    if (read.report.leavesRowsToDefaults())
        return {nullptr, StationProfileProblem::Unreadable, ProfileDefaultsText(read.report, language)};
    // Compared last, once the content is known to be usable, so a profile with several faults is
    // reported as Unreadable rather than as a mismatch.
    if (!SameSha256(file.sha256, read.profile->sha256))
        return {nullptr, StationProfileProblem::Mismatch, read.profile->sha256};
    return {read.profile, StationProfileProblem::None, {}};
}

QString StationProfileLockText(const StationFile &file, const StationProfileLock &lock, const Language &language)
{
    switch (lock.problem) {
    case StationProfileProblem::None:
        return {};
    case StationProfileProblem::Unreadable:
        return language.GetResText(5309).arg(file.profile, lock.detail);
    case StationProfileProblem::Mismatch:
        // The detail is the hash of the profile as read; it is shown next to the one the station
        // file expects, so both can be compared.
        return language.GetResText(5310).arg(file.profile, lock.detail, file.path, file.sha256);
    }
    return {};
}

} // namespace kw
