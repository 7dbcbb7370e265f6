#pragma once

#include <QLoggingCategory>

/// The program's trace categories, all off by default (warnings only). A technician turns them on
/// with kennwerk-cli -v, or for any program with QT_LOGGING_RULES="kennwerk.*.debug=true".
///   kennwerk.link  every frame to and from the charger, in hex, with its direction and time
///   kennwerk.file  profile files read and written
///   kennwerk.ui    the window's commands
Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcFile)
Q_DECLARE_LOGGING_CATEGORY(lcUi)

namespace kw {

/// Turns the debug messages of every kennwerk.* category on (kennwerk-cli -v); rules from
/// QT_LOGGING_RULES still apply on top.
void EnableVerboseTracing();

} // namespace kw
