#include "profile_commands.h"

#include "capsule.h"
#include "file_errors.h"
#include "messages.h"
#include "profile_file.h"
#include "runtime_errors.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace kw {

namespace {

constexpr int kTextProgramTitle = 1001;
constexpr int kTextProfileFilter = 3100;
constexpr int kTextAllFilesFilter = 3101;
constexpr int kTextSaveDialogTitle = 3102;
constexpr int kTextLoadDialogTitle = 3103;
constexpr int kTextNewProfile = 3106;

constexpr int kProfileFilterIndex = 1; ///< the filter list reads "all files", then "profiles"

const QString kProfileSuffix = QStringLiteral("pfl");

const QString kStartupProfileName = QStringLiteral("default.ini");
const QString kNewProfileName = QStringLiteral("defneu.ini");

} // namespace

ProfileCommands::ProfileCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                                 FileDialogService &dialog, ProfileView &view, QString programFolder)
    : m_capsule(capsule)
    , m_profile(profile)
    , m_lang(lang)
    , m_messages(messages)
    , m_dialog(dialog)
    , m_view(view)
    , m_programFolder(std::move(programFolder))
{
}

QString ProfileCommands::titleFor(const QString &suffix) const
{
    QString title = m_lang.GetResText(kTextProgramTitle);
    if (suffix.isEmpty())
        return title;
    return title + QStringLiteral(" - ") + suffix;
}

QString ProfileCommands::programFile(const QString &name) const
{
    // Without a program folder the name stays relative (to the working directory), never the file-system root.
    if (m_programFolder.isEmpty())
        return name;
    return m_programFolder + QLatin1Char('/') + name;
}

QString ProfileCommands::AskFileName(FileDialogMode mode, int &error)
{
    FileDialogRequest request;
    request.mode = mode;
    request.title = m_lang.GetResText(mode == FileDialogMode::Load ? kTextLoadDialogTitle : kTextSaveDialogTitle);
    request.filters = ParseFileFilters(m_lang.GetResText(kTextAllFilesFilter) + m_lang.GetResText(kTextProfileFilter));
    request.selectedFilter = qMin(kProfileFilterIndex, int(request.filters.size()) - 1);
    request.defaultSuffix = kProfileSuffix;
    request.mustExist = mode == FileDialogMode::Load;
    request.confirmOverwrite = mode == FileDialogMode::Save;
    // The dialog starts where the user works: the open profile's folder, else the last file's, else
    // the working directory.
    const QString startPath = !m_openProfilePath.isEmpty() ? m_openProfilePath : m_lastChosenPath;
    request.initialFolder = startPath.isEmpty() ? QDir::currentPath() : QFileInfo(startPath).absolutePath();
    request.fileName = startPath.isEmpty() ? QString() : QFileInfo(startPath).fileName();

    const FileDialogResult result = m_dialog.run(request);
    if (result.error != 0 || result.path.isEmpty()) {
        // A dialog that ends without a path and without an error was closed: the same as cancelling.
        error = result.error != 0 ? result.error : int(kMsgDialogCancelled);
        return {};
    }
    error = 0;
    return result.path;
}

bool ProfileCommands::AskSaveProfile()
{
    const int answer = m_messages.ShowMessageByCode(kMsgSaveProfilePrompt, QString());
    if (answer == kAnswerNo)
        return true;
    if (answer != kAnswerYes)
        return false; // Cancel: the command stops, the edits stay
    // A comment that would not come back is said before a file is chosen; the command stops.
    if (ReportCommentNotKept(m_profile.comment, m_messages))
        return false;
    int error = 0;
    const QString path = AskFileName(FileDialogMode::Save, error);
    if (error == kMsgDialogCancelled)
        return false; // a cancelled save is no answer to go on without saving
    if (error != 0) {
        m_messages.ShowMessageByCode(error, QString());
        return false;
    }
    if (!SaveProfileFile(m_capsule, m_profile.comment, path, m_messages))
        return false;
    rememberChosenFile(path);
    // The asking command may still stop (a cancelled load, a receive of nothing): until it replaces the
    // profile, the open profile is the file just saved, and no longer modified.
    m_openProfilePath = m_lastChosenPath;
    m_view.setProfileTitle(titleFor(path));
    nameOpenProfile(FileNameOfPath(path));
    m_profile.modified = false;
    m_view.profileSaved();
    return true;
}

void ProfileCommands::NewProfile()
{
    if (m_profile.modified && !AskSaveProfile())
        return;
    m_profile.comment.clear();
    // Rows that defneu.ini does not name keep the values of the profile that was open. A missing or
    // invalid file is no error; one whose reading stopped early is offered, as Load does.
    ProfileReadReport report;
    if (readProfile(programFile(kNewProfileName), report) != ProfileReading::Taken)
        m_capsule.InitCapsuleDefaults(m_lang);
    m_view.RefreshGuiFromCapsule(0);
    // Cleared after the refresh, so that values the refresh writes back do not count as a change.
    m_profile.modified = false;
    m_openProfilePath.clear();
    m_view.setProfileTitle(titleFor(m_lang.GetResText(kTextNewProfile)));
    nameOpenProfile(kNoProfileFileName);
    m_view.profileReplaced();
}

void ProfileCommands::LoadProfile()
{
    if (m_profile.modified && !AskSaveProfile())
        return;
    int error = 0;
    const QString path = AskFileName(FileDialogMode::Load, error);
    // Nothing was loaded, so unsaved changes stay unsaved changes.
    if (error != 0) {
        if (error != kMsgDialogCancelled)
            m_messages.ShowMessageByCode(error, QString());
        return;
    }
    takeProfileFile(path, path);
}

void ProfileCommands::SaveProfile()
{
    if (ReportCommentNotKept(m_profile.comment, m_messages))
        return;
    int error = 0;
    const QString path = AskFileName(FileDialogMode::Save, error);
    if (error != 0) {
        if (error != kMsgDialogCancelled)
            m_messages.ShowMessageByCode(error, QString());
        return;
    }
    // A failed write has reported itself; the profile stays modified, and the failed name is not
    // offered again.
    if (!SaveProfileFile(m_capsule, m_profile.comment, path, m_messages))
        return;
    rememberChosenFile(path);
    m_openProfilePath = m_lastChosenPath;
    m_view.setProfileTitle(titleFor(path));
    m_profile.modified = false;
    nameOpenProfile(FileNameOfPath(path));
    m_view.profileSaved();
}

void ProfileCommands::LoadStartupProfile()
{
    m_profile.comment.clear();
    // A missing or invalid default.ini is no error: the built-in defaults take its place, silently.
    // One whose reading stopped early is offered, as Load does.
    ProfileReadReport report;
    if (readProfile(programFile(kStartupProfileName), report) != ProfileReading::Taken)
        m_capsule.InitCapsuleDefaults(m_lang);
    m_view.RefreshGuiFromCapsule(0);
    m_profile.modified = false;
    m_view.profileReplaced();
}

bool ProfileCommands::OpenProfileFile(const QString &path)
{
    // The title names the full path, also for a path given relative to the working directory.
    const QString fullPath = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    return takeProfileFile(path, fullPath);
}

bool ProfileCommands::LoadProfileFrom(const QString &path)
{
    if (m_profile.modified && !AskSaveProfile())
        return false;
    return OpenProfileFile(path);
}

ProfileCommands::ProfileReading ProfileCommands::readProfile(const QString &path, ProfileReadReport &report)
{
    // Read into copies: the reader applies value lines before it knows whether the file is a profile
    // file at all, or whether it will read to the end, so reading straight into the open profile
    // would leave a rejected file half-applied.
    Capsule candidate = m_capsule;
    QString candidateComment;
    LoadProfileFile(candidate, candidateComment, path, &report);
    if (report.fileProblem != ProfileFileProblem::None)
        return ProfileReading::Unreadable;
    if (report.recognition != kProfileRecognised)
        return ProfileReading::Invalid;
    // Values after the stop keep what the capsule held before: never pass that off as the file's.
    if (report.stopped()) {
        const QString where = QStringLiteral("%1 (%2)").arg(report.stoppedAtLine).arg(m_lang.GetResText(ProfileReadStopTextId(report.stopReason)));
        if (m_messages.ShowMessageByCode(kMsgReadingStopped, where) != kAnswerYes)
            return ProfileReading::Declined;
    }
    m_capsule = std::move(candidate);
    m_profile.comment = std::move(candidateComment);
    return ProfileReading::Taken;
}

bool ProfileCommands::takeProfileFile(const QString &path, const QString &titlePath)
{
    ProfileReadReport report;
    switch (readProfile(path, report)) {
    case ProfileReading::Taken:
        break;
    case ProfileReading::Unreadable: {
        const QString reason = report.osError != 0 ? SystemErrorText(report.osError, m_messages.languageOffset()) : QString();
        m_messages.ShowMessageByCode(ProfileFileProblemCode(report.fileProblem), path,
                                     reason.isEmpty() ? QString() : path + QStringLiteral(": ") + reason);
        return false;
    }
    case ProfileReading::Invalid:
        m_messages.ShowMessageByCode(report.utf16 ? kMsgUtf16Profile : kMsgNotAProfileFile, path);
        return false;
    case ProfileReading::Declined:
        return false;
    }
    m_view.setProfileTitle(titleFor(titlePath));
    nameOpenProfile(FileNameOfPath(path));
    rememberChosenFile(path);
    m_openProfilePath = m_lastChosenPath;
    m_view.RefreshGuiFromCapsule(0);
    m_profile.modified = false;
    m_view.profileReplaced();
    // A file that leaves values to the built-in defaults: said in the status line, and asked about at a send.
    if (report.leavesRowsToDefaults()) {
        m_profile.partialSource = ProfileDefaultsText(report, m_lang);
        m_view.showStatusNote(m_profile.partialSource);
    }
    // Values that may have moved to another section, or a file that may be cut off: said once loaded.
    if (const QStringList notes = ProfileReadNotes(report, m_lang); !notes.isEmpty())
        m_messages.ShowMessageByCode(kMsgProfileReadNotes, notes.join(QLatin1Char('\n')));
    return true;
}

void ProfileCommands::forgetOpenProfilePath()
{
    m_openProfilePath.clear();
    nameOpenProfile(kNoProfileFileName);
}

void ProfileCommands::nameOpenProfile(const QString &fileName)
{
    m_profile.fileName = fileName;
    m_profile.partialSource.clear();
    if (m_fileNamed)
        m_fileNamed();
}

void ProfileCommands::rememberChosenFile(const QString &path)
{
    m_lastChosenPath = QFileInfo(path).absoluteFilePath();
    if (m_fileUsed)
        m_fileUsed(m_lastChosenPath);
}

} // namespace kw
