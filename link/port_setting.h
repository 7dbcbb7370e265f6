#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

namespace kw {

/// The settings key that holds the serial device name.
inline constexpr char kSerialDeviceKey[] = "serial/device";
/// The command-line option that names the serial device for one run: `--port DEVICE` or `--port=DEVICE`.
inline constexpr char kPortOption[] = "--port";

/// The platform's first serial port: /dev/ttyS0 on Linux and other Unix systems, COM1 on Windows.
QString DefaultSerialDevice();

/// The stored device name, or the default when none (or only blanks) is stored.
QString ReadSerialDevice(const QSettings &settings);
/// Stores device (trimmed); an empty name removes the entry, so the default applies again.
void WriteSerialDevice(QSettings &settings, const QString &device);

/// The value of --port in args (program name first, as QCoreApplication::arguments() gives them);
/// nullopt when the option is absent. An option without a device sets *error (if given) and
/// yields nullopt.
std::optional<QString> PortArgument(const QStringList &args, QString *error = nullptr);

/// The device for this run: --port when given, else the setting, else the default. The override is
/// not stored. *error as for PortArgument.
QString ResolveSerialDevice(const QStringList &args, const QSettings &settings, QString *error = nullptr);
/// The same with the application's default QSettings.
QString ResolveSerialDevice(const QStringList &args, QString *error = nullptr);

} // namespace kw
