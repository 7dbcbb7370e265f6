/*
 * Decides whether a command may go on with a profile file and prints the reason in English when it
 * may not. ReadProfileInput loads the file and passes the resulting report to CheckProfileInput,
 * which judges it from the gravest problem down and stops at the first. CheckProfileCoverage and
 * PrintProfileReadNotes work from the same report, but the caller has to call them itself.
 */
#include "profile_input.h"

#include "console_messages.h"
#include "file_errors.h"
#include "runtime_errors.h"
#include "string_table.h"

#include <QTextStream>

namespace kw {

QString ProfileFileProblemText(ProfileFileProblem problem, int osError)
{
    // An osError of 0 means the system gave no reason; the cases below then use a wording without
    // one.
    const QString reason = osError != 0 ? SystemErrorText(osError, Language::kEnglish) : QString();
    switch (problem) {
    case ProfileFileProblem::None:
        break;
    case ProfileFileProblem::NotFound:
        return QStringLiteral("not found");
    case ProfileFileProblem::IsFolder:
        return QStringLiteral("is a folder");
    case ProfileFileProblem::NotRegularFile:
        return QStringLiteral("is not a regular file");
    case ProfileFileProblem::NoPermission:
        return reason.isEmpty() ? QStringLiteral("cannot be read (no permission)") : QStringLiteral("cannot be read: ") + reason;
    case ProfileFileProblem::TooLarge:
        return QStringLiteral("is larger than %1 bytes (a profile file is about 5 kB)").arg(kProfileMaxFileBytes);
    case ProfileFileProblem::ReadFailed:
        return reason.isEmpty() ? QStringLiteral("cannot be read") : QStringLiteral("cannot be read: ") + reason;
    }
    // None ends up here and gives an empty text. The switch has no default, so a problem added to
    // the enum without a case would also come out empty.
    return {};
}

bool ReadProfileInput(const QString &path, ProfileInputNeed need, Capsule &capsule, QString &comment,
                      ProfileReadReport &report, QTextStream &err, const QString &notDone)
{
    // LoadProfileFile alone would quietly give the defaults for a file it cannot read.
    LoadProfileFile(capsule, comment, path, &report);
    return CheckProfileInput(path, need, report, err, notDone);
}

bool CheckProfileInput(const QString &path, ProfileInputNeed need, const ProfileReadReport &report, QTextStream &err,
                       const QString &notDone)
{
    if (report.fileProblem != ProfileFileProblem::None) {
        err << "kennwerk-cli: '" << path << "' " << ProfileFileProblemText(report.fileProblem, report.osError) << Qt::endl;
        return false;
    }
    // Read as Windows-1252, UTF-16 text is no profile and no text anyone meant: even dump has nothing to show.
    if (report.utf16) {
        ConsoleMessages(err).ShowMessageByCode(kMsgUtf16Profile, path);
        return false;
    }
    // Readable is satisfied here, so neither recognition nor an early stop is judged for it.
    if (need == ProfileInputNeed::Readable)
        return true;
    // Tested before the stop, so a file that is no profile is reported as such and not by the line
    // where its reading ended.
    if (report.recognition != kProfileRecognised) {
        ConsoleMessages(err).ShowMessageByCode(kMsgNotAProfileFile, path);
        return false;
    }
    // Values after the stop would be the built-in defaults: never written, sent or compared as the file's.
    if (report.stopped()) {
        err << "kennwerk-cli: reading '" << path << "' stopped at line " << report.stoppedAtLine << " ("
            << Language(Language::kEnglish).GetResText(ProfileReadStopTextId(report.stopReason))
            << "); later values were not read" << (notDone.isEmpty() ? QString() : QStringLiteral(", ") + notDone)
            << Qt::endl;
        return false;
    }
    return true;
}

bool CheckProfileCoverage(const QString &path, const ProfileReadReport &report, bool allowPartial, QTextStream &err,
                          const QString &notDone)
{
    // RunConvert does not make this check, so a file that leaves rows to the defaults can still be
    // converted if it passes CheckProfileInput.
    if (allowPartial || !report.leavesRowsToDefaults())
        return true;
    err << "kennwerk-cli: '" << path << "': " << ProfileDefaultsText(report, Language(Language::kEnglish)) << " " << notDone
        << " (--allow-partial programs such a file on purpose, the missing values as the built-in defaults)." << Qt::endl;
    return false;
}

void PrintProfileReadNotes(const QString &path, const ProfileReadReport &report, QTextStream &err)
{
    // An empty list prints nothing, and no result is returned, so notes cannot change a command's
    // exit code.
    for (const QString &note : ProfileReadNotes(report, Language(Language::kEnglish)))
        err << "kennwerk-cli: note: '" << path << "': " << note << Qt::endl;
}

} // namespace kw
