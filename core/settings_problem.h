#pragma once

#include <QString>

class QSettings;

namespace kw {

/// Why the program's settings file could not be read, in the language of languageOffset ("it is a
/// folder", "its content is not in the format of a settings file"); empty when it was read or is not
/// there at all, where the defaults are all there is. A file of another kind than a regular one (a
/// device, a link that leads to no file) counts as unreadable too, though QSettings says nothing of it.
/// Settings kept elsewhere than in a file (the Windows registry) are never unreadable.
QString SettingsFileProblem(const QSettings &settings, int languageOffset);

/// The settings file as a person is told it: settings.fileName(), or the file GuardSettingsFile kept
/// the program away from.
QString ShownSettingsFileName(const QSettings &settings);

/// Before any settings are read: a settings file that is no regular file (a fifo, a device, a socket)
/// would hold the first read for ever. Such a file is left alone, and the settings of this run are kept
/// in a folder of their own that goes at the end; SettingsFileProblem then names the file and why.
/// Call once the application's name is set.
void GuardSettingsFile();

} // namespace kw
