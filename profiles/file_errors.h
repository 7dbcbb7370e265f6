#pragma once

#include "profile_file.h"

#include <QString>
#include <QStringList>

namespace kw {

class Language;

/// The run-time error number for a file that could not be created at path.
/// osError is errno right after the failure.
int CreateFileErrorCode(const QString &path, int osError);
/// The run-time error number for a failed or short write.
int WriteFileErrorCode(int osError);
/// The message code for a profile file that could not be read; its text is the path. 0 for None.
int ProfileFileProblemCode(ProfileFileProblem problem);

/// What reading found that the user should know of a file that was read: headers that are none of a
/// profile file's (the values after them stay in the section before) and an end without a line end.
/// One text per note, empty when there is nothing to say.
QStringList ProfileReadNotes(const ProfileReadReport &report, const Language &lang);
/// "The file ends after section 2; 98 of 158 values would be the built-in defaults.": what a profile
/// read from the file would leave to the defaults; empty when the file gives every value.
QString ProfileCoverageText(const ProfileReadReport &report, const Language &lang);
/// "The file ends inside the value line 81: that value may be cut short."; empty when it does not.
QString CutValueLineText(const ProfileReadReport &report, const Language &lang);
/// Why a profile read from the file would take values from the built-in defaults (ProfileCoverageText
/// and CutValueLineText); empty when it would not.
QString ProfileDefaultsText(const ProfileReadReport &report, const Language &lang);
/// "Line 12 (“Max_Netz_Strom = 11”) was passed over (a blank before “=”): its value is not taken."
QString PassedOverSettingText(const PassedOverSetting &setting, const Language &lang);

} // namespace kw
