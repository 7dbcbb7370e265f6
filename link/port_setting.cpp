/*
 * Picks the serial device name from the option, then the settings, then the platform default,
 * trimming names on both reading and writing.
 */
#include "port_setting.h"

#include <QSettings>

namespace kw {

QString DefaultSerialDevice()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("COM1");
#else
    return QStringLiteral("/dev/ttyS0");
#endif
}

QString ReadSerialDevice(const QSettings &settings)
{
    // A missing key gives an invalid QVariant whose text is empty, so absent and blank entries
    // both end in the default.
    const QString stored = settings.value(QLatin1String(kSerialDeviceKey)).toString().trimmed();
    return stored.isEmpty() ? DefaultSerialDevice() : stored;
}

void WriteSerialDevice(QSettings &settings, const QString &device)
{
    const QString trimmed = device.trimmed();
    if (trimmed.isEmpty())
        settings.remove(QLatin1String(kSerialDeviceKey));
    else
        settings.setValue(QLatin1String(kSerialDeviceKey), trimmed);
}

QString ResolveSerialDevice(const QString &portOption, const QSettings &settings)
{
    const QString device = portOption.trimmed();
    return device.isEmpty() ? ReadSerialDevice(settings) : device;
}

} // namespace kw
