#pragma once

#include <QString>

#include <functional>

namespace kw {

/// State of the profile that is open in the editor.
struct OpenProfile
{
    bool modified = false; ///< holds changes that no file has taken up (ProfileModified)
    QString comment;       ///< comment block of the profile file (ProfileComment)
    QString fileName;      ///< file-name part of the open file, "N/A" after New or a receive (ProfileFileName)
    /// Why some values of the open profile are the built-in defaults: the file it was loaded from does
    /// not hold them all ("The file ends after section 2; …"). Empty for a whole file, and once the
    /// profile is saved (the file then holds every value) or replaced.
    QString partialSource;
};

/// Runs an edit of the open profile so that it can be undone as one step named caption (the window's
/// history); where nothing records, the edit simply runs.
using ProfileEditRecorder = std::function<void(const QString &caption, const std::function<void()> &edit)>;

inline void RecordProfileEdit(const ProfileEditRecorder &recorder, const QString &caption, const std::function<void()> &edit)
{
    if (recorder)
        recorder(caption, edit);
    else
        edit();
}

/// ProfileFileName after New and after a profile was received from the charger.
inline const QString kNoProfileFileName = QStringLiteral("N/A");

} // namespace kw
