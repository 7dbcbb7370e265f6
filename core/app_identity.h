#pragma once

#include <QCoreApplication>
#include <QString>

namespace kw {

/// The desktop program and the command line share one identity, so that both read the same settings
/// (the serial device chosen in Connection > Serial port…).
inline void ApplyApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kennwerk"));
    QCoreApplication::setApplicationName(QStringLiteral("Kennwerk"));
}

} // namespace kw
