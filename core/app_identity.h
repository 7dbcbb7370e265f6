#pragma once

#include <QCoreApplication>
#include <QString>

namespace kw {

void GuardSettingsFile();

/// The desktop program and the command line share one identity, so that both read the same settings
/// (the serial device chosen in Connection > Serial port…).
inline void ApplyApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kennwerk"));
    QCoreApplication::setApplicationName(QStringLiteral("Kennwerk"));
    // Before the first read of the settings: a fifo in the settings file's place would hold it for ever.
    GuardSettingsFile();
}

} // namespace kw
