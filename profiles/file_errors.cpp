/*
 * Translates failures and reading results into what the user is told. The first three functions
 * map errno values or a ProfileFileProblem to message codes; the others build sentences from a
 * ProfileReadReport with string-table texts in the language passed in. ProfileReadNotes gathers
 * all notes on one reading, while ProfileDefaultsText takes just the two reasons for default
 * values; both rest on ProfileCoverageText and CutValueLineText, which return an empty text when
 * there is nothing to say.
 */
#include "file_errors.h"

#include "string_table.h"

#include "messages.h"
#include "runtime_errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace kw {

// The path is examined before osError, since errno alone blurs the cases: opening a folder for
// writing fails with EACCES on Windows, which would otherwise read as a missing permission. An
// errno not listed ends as a path/file access error.
int CreateFileErrorCode(const QString &path, int osError)
{
    if (path.isEmpty())
        return kErrBadFileName;
    const QFileInfo info(path);
    if (info.isDir())
        return kErrPathFileAccess;
    if (!info.absoluteDir().exists())
        return kErrPathNotFound;
    switch (osError) {
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrPermissionDenied;
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines EDQUOT, hence the guard; a used-up quota counts as a full disk.
    case EDQUOT:
#endif
        return kErrDiskFull;
    default:
        return kErrPathFileAccess;
    }
}

int WriteFileErrorCode(int osError)
{
    switch (osError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return kErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrPermissionDenied;
    default:
        // Here the file was already open, so an unknown cause is put down to the device and not to
        // the path as in CreateFileErrorCode.
        return kErrDeviceIo;
    }
}

int ProfileFileProblemCode(ProfileFileProblem problem)
{
    switch (problem) {
    case ProfileFileProblem::None:
        break;
    case ProfileFileProblem::NotFound:
        return kErrFileNotFound;
    case ProfileFileProblem::IsFolder:
        return kMsgPathIsFolder;
    case ProfileFileProblem::NotRegularFile:
        return kMsgNotARegularFile;
    case ProfileFileProblem::NoPermission:
        return kErrPermissionDenied;
    case ProfileFileProblem::TooLarge:
        return kMsgFileTooLarge;
    case ProfileFileProblem::ReadFailed:
        return kErrDeviceIo;
    }
    // Reached for None. The switch has no default, so compilers can warn when a new enumerator is
    // not handled.
    return 0;
}

namespace {

constexpr int kTextEndsAfter = 4803;
constexpr int kTextNoValuesFor = 4804;
constexpr int kTextValuesMissing = 4805;
constexpr int kTextSection = 4806;
constexpr int kTextGeneralAfter = 4807; ///< "after the general settings" (German: dative)
constexpr int kTextGeneralFor = 4808;   ///< "for the general settings" (German: accusative)
constexpr int kTextPassedOver = 4809;
constexpr int kTextBlankBeforeEquals = 4819;
constexpr int kTextLetterCase = 4820;
constexpr int kTextLeadingBlank = 4821;
constexpr int kTextCutValueLine = 4822;

} // namespace

QString CutValueLineText(const ProfileReadReport &report, const Language &lang)
{
    return report.cutValueLine > 0 ? lang.GetResText(kTextCutValueLine).arg(report.cutValueLine) : QString();
}

QString ProfileDefaultsText(const ProfileReadReport &report, const Language &lang)
{
    QStringList why{ProfileCoverageText(report, lang), CutValueLineText(report, lang)};
    // Either text may be empty; dropping it first keeps join from leaving a stray blank.
    why.removeAll(QString());
    return why.join(QLatin1Char(' '));
}

QString ProfileCoverageText(const ProfileReadReport &report, const Language &lang)
{
    if (report.writableRowsRead >= report.writableRows || report.writableRows == 0)
        return {};
    const int defaults = report.writableRows - report.writableRowsRead;
    // Part 0 is the general settings, higher numbers are sections. The caller picks the general
    // text because its grammar depends on the sentence around it.
    auto partName = [&lang](int part, int generalText) {
        return part == 0 ? lang.GetResText(generalText) : lang.GetResText(kTextSection).arg(part);
    };
    // Every part after the last one read is without values: the file ends there (cut, or partial).
    const QList<int> &missing = report.partsWithoutValues;
    // Looks at the first missing part only, so the list must be in ascending order. With
    // lastPartRead 2, missing 3 and 4 means the file ends early, but missing 1 and 3 does not and
    // the parts are listed instead. A negative lastPartRead also leads to the list, as there is no
    // part to name as the last.
    const bool endsEarly = !missing.isEmpty() && missing.first() > report.lastPartRead && report.lastPartRead >= 0;
    if (endsEarly)
        return lang.GetResText(kTextEndsAfter).arg(partName(report.lastPartRead, kTextGeneralAfter)).arg(defaults).arg(report.writableRows);
    if (!missing.isEmpty()) {
        QStringList parts;
        for (const int part : missing)
            parts << partName(part, kTextGeneralFor);
        return lang.GetResText(kTextNoValuesFor).arg(parts.join(QStringLiteral(", "))).arg(defaults).arg(report.writableRows);
    }
    // Every part gave some value, yet single rows are absent: 150 of 158 read gives 8 defaults.
    return lang.GetResText(kTextValuesMissing).arg(defaults).arg(report.writableRows);
}

QString PassedOverSettingText(const PassedOverSetting &setting, const Language &lang)
{
    QString why;
    switch (setting.reason) {
    case PassedOverReason::BlankBeforeEquals:
        why = lang.GetResText(kTextBlankBeforeEquals);
        break;
    case PassedOverReason::LetterCase:
        why = lang.GetResText(kTextLetterCase).arg(setting.key);
        break;
    case PassedOverReason::LeadingBlank:
        why = lang.GetResText(kTextLeadingBlank);
        break;
    }
    // The last two texts go in with one arg call, so a "%1" or "%3" inside the file's own line is
    // not taken for a place marker.
    return lang.GetResText(kTextPassedOver).arg(setting.number).arg(setting.text, why);
}

QStringList ProfileReadNotes(const ProfileReadReport &report, const Language &lang)
{
    QStringList notes;
    for (const ProfileIgnoredLine &line : report.unknownHeaders)
        notes << lang.GetResText(4800).arg(line.number).arg(line.text.trimmed());
    for (const PassedOverSetting &setting : report.passedOverSettings)
        notes << PassedOverSettingText(setting, lang);
    // A reading that stopped says itself that later values were not read.
    if (!report.stopped()) {
        if (const QString coverage = ProfileCoverageText(report, lang); !coverage.isEmpty())
            notes << coverage;
    }
    // The more precise note wins: a cut inside a value line names that line, and the general note
    // on the missing line end is then left out.
    if (report.cutValueLine > 0)
        notes << CutValueLineText(report, lang);
    else if (report.cutOff)
        notes << lang.GetResText(4801);
    return notes;
}

} // namespace kw
