#pragma once

#include "serial_channel.h"
#include "string_table.h"

#include <QString>

namespace kw {

/// The device a port name opens, as the serial port reads it: a bare name ("ttyUSB0") lies in /dev,
/// "./x" and "../x" are taken from the working folder (made absolute here), a path as it is.
QString SerialDeviceLocation(const QString &name);

/// Keeps other programs off a serial device for as long as it is held, whatever path they name it by.
///
/// The lock sits on the device itself (an advisory lock on an open descriptor of it), so a symbolic
/// link and the path it points to meet the same lock, and unlike the port's exclusive open it holds
/// against root as well. The lock file that the port takes on opening is named after the path as
/// typed and the port is closed and opened again when the charger is woken, so neither covers a
/// whole command; this one does. The system drops it when the process ends, so it never goes stale.
class DeviceLock
{
public:
    DeviceLock() = default;
    ~DeviceLock();
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    /// Takes the lock on the device that path names (a bare name such as ttyS0 lies in /dev, as
    /// for the serial port). errorCode 0 on success; otherwise a port error
    /// code (8005 when another program holds the device, 8001 when there is none) and a detail that
    /// names path once, in the language of languageOffset. A lock held already is released first.
    SerialChannel::Result acquire(const QString &path, int languageOffset = Language::kEnglish);
    void release();
    bool held() const { return m_fd >= 0; }
    /// The device the lock is on, all symbolic links resolved.
    QString devicePath() const { return m_device; }

private:
    int m_fd = -1;
    QString m_device;
};

} // namespace kw
