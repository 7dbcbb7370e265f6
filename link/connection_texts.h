#pragma once

#include "serial_channel.h"

#include <QString>

namespace kw {

/// The port a failure detail names, and what failed there.
struct PortFailure
{
    QString port;   ///< the device as the detail names it ("/dev/x" or "/dev/x (/dev/ttyUSB0)")
    QString reason; ///< the rest of the detail; empty when the detail names nothing but the device
};

/// Splits a channel's or device lock's failure detail, which names the device first ("DEVICE: reason",
/// or "DEVICE (RESOLVED): reason"). A detail in any other shape is all reason, on the port device.
PortFailure SplitPortFailure(const QString &device, const QString &detail);

// The lines under the heading of a connection message, in the language of languageOffset: the port,
// the cause and, where the program knows it, what to do. The heading is the message code's.

/// Connect: the port (or its device lock) could not be opened; failure is the channel's or lock's
/// result. A refused permission on Linux adds how to join the group dialout.
QString PortNotOpenedText(const QString &device, const SerialChannel::Result &failure, int languageOffset);

/// Connect: the port opened, but the charger did not answer the login.
QString NoAnswerText(const QString &device, int languageOffset);

/// The line failed (detail: the channel's failure detail, may be empty): a lost connection when the
/// charger was connected, else a failure during the login.
QString LineFailedText(const QString &device, const QString &detail, bool connected, int languageOffset);

/// A transfer step (stepName, already in the language) that ended because the charger on device
/// stopped answering while the port stayed open; lastRow names the last row it answered (empty: none).
QString StoppedAnsweringText(const QString &stepName, const QString &device, const QString &lastRow, int languageOffset);

} // namespace kw
