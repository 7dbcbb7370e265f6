#pragma once

#include <QString>

class QSettings;

namespace kw {

/// The settings key that holds the serial device name.
inline constexpr char kSerialDeviceKey[] = "serial/device";
/// The platform's first serial port: /dev/ttyS0 on Linux and other Unix systems, COM1 on Windows.
QString DefaultSerialDevice();

/// The stored device name, or the default when none (or only blanks) is stored.
QString ReadSerialDevice(const QSettings &settings);
/// Stores device (trimmed); an empty name removes the entry, so the default applies again.
void WriteSerialDevice(QSettings &settings, const QString &device);

/// The device for this run: the --port value the start routine read (blank: none), else the setting,
/// else the default. The override is not stored.
QString ResolveSerialDevice(const QString &portOption, const QSettings &settings);

} // namespace kw
