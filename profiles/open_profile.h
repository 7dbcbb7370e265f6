#pragma once

#include <QString>

namespace kw {

/// State of the profile that is open in the editor.
struct OpenProfile
{
    bool modified = false; ///< holds changes that no file has taken up (ProfileModified)
    QString comment;       ///< comment block of the profile file (ProfileComment)
    QString fileName;      ///< file-name part of the open file, "N/A" after New or a receive (ProfileFileName)
};

/// ProfileFileName after New and after a profile was received from the charger.
inline const QString kNoProfileFileName = QStringLiteral("N/A");

} // namespace kw
