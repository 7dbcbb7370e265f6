#pragma once

#include "file_dialog_service.h"
#include "open_profile.h"
#include "profile_file.h"

#include <QString>

#include <functional>
#include <utility>

namespace kw {

class Capsule;
class Language;
class MessageSink;

/// What the profile commands need of the editor window.
class ProfileView
{
public:
    virtual ~ProfileView() = default;
    /// Shows the capsule in the editor (mode 0: every control).
    virtual void RefreshGuiFromCapsule(int mode) = 0;
    /// Sets the window title; the view shortens it to fit its width.
    virtual void setProfileTitle(const QString &title) = 0;
    /// A short note in the view's status line, which fades after a while (nothing without one).
    virtual void showStatusNote(const QString &text) { (void)text; }
    /// A whole profile took the place of the open one (New, Load, Receive, the start-up profile), with
    /// its modified mark set: edits made before are no longer to be undone.
    virtual void profileReplaced() {}
    /// The open profile was written to a file as it stands.
    virtual void profileSaved() {}
};

/// New, Load and Save with the file dialog, the save prompt, the start-up profile and the window title.
class ProfileCommands
{
public:
    ProfileCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                    FileDialogService &dialog, ProfileView &view, QString programFolder);

    /// Shows the file dialog for loading or saving; the path, or an empty path and the error number
    /// (32755 when cancelled).
    QString AskFileName(FileDialogMode mode, int &error);
    /// The save prompt (Yes / No / Cancel); true means go on with the command that asked: No, or Yes
    /// and the profile was saved. Cancel, a cancelled save dialog or a failed save stop the command.
    bool AskSaveProfile();

    void NewProfile();   ///< menu new_profile
    void LoadProfile();  ///< menu load_profile
    void SaveProfile();  ///< menu save_profile

    /// Reads "default.ini" from the program folder (or restores the built-in defaults), shows it and
    /// marks the profile unmodified.
    void LoadStartupProfile();
    /// Opens a profile file given from outside (command line), as Load does after its dialog.
    /// True when the file was a valid profile and was taken.
    bool OpenProfileFile(const QString &path);
    /// The absolute path of the file the open profile came from or was saved to; empty if none.
    const QString &openProfilePath() const { return m_openProfilePath; }
    /// Load with a file chosen elsewhere than in its dialog (the recent profiles, a dropped file): the
    /// save prompt, then the file as Load takes it, with Load's messages. True when the file was taken.
    bool LoadProfileFrom(const QString &path);

    /// Called with the path of every file that a command loaded the profile from or saved it to.
    void setFileUsedHandler(std::function<void(const QString &path)> handler) { m_fileUsed = std::move(handler); }
    /// Called after every change of the open profile's file name (load, every save, New, a receive),
    /// for whatever shows that name.
    void setFileNamedHandler(std::function<void()> handler) { m_fileNamed = std::move(handler); }

    /// Title text for a file path, a fixed text id, or the program title alone.
    QString titleFor(const QString &suffix) const;

    /// The open profile no longer comes from a file (it was received from the charger): its file name
    /// is "N/A".
    void forgetOpenProfilePath();

private:
    enum class ProfileReading { Taken, Unreadable, Invalid, Declined };
    /// Reads the profile file at path into the capsule and comment when it is a valid profile file and,
    /// should its reading have stopped early, the user still wants it. Otherwise changes nothing.
    ProfileReading readProfile(const QString &path, ProfileReadReport &report);
    /// Takes the profile file at path as the open profile when it is a valid one: capsule, comment,
    /// title (with titlePath), file name, editor and modified flag. Otherwise says why (unless the user
    /// declined a file whose reading stopped) and leaves everything as it was.
    bool takeProfileFile(const QString &path, const QString &titlePath);
    /// A file in the program folder.
    QString programFile(const QString &name) const;
    /// Sets the open profile's file name and tells the file-named handler.
    void nameOpenProfile(const QString &fileName);

    Capsule &m_capsule;
    OpenProfile &m_profile;
    const Language &m_lang;
    MessageSink &m_messages;
    FileDialogService &m_dialog;
    ProfileView &m_view;
    QString m_programFolder;
    /// A file was loaded from or saved to path: dialogs start there from now on.
    void rememberChosenFile(const QString &path);

    QString m_openProfilePath; ///< absolute path of the file the open profile came from; empty if none
    QString m_lastChosenPath;  ///< absolute path of the last file loaded or saved
    std::function<void(const QString &)> m_fileUsed;
    std::function<void()> m_fileNamed;
};

} // namespace kw
