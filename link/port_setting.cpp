#include "port_setting.h"

#include "option_argument.h"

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

std::optional<QString> PortArgument(const QStringList &args, QString *error)
{
    QString problem;
    std::optional<QString> device = OptionArgument(args, QLatin1String(kPortOption), &problem);
    if (!problem.isEmpty() && error)
        *error = QStringLiteral("%1 needs a device name, for example %1 %2").arg(QLatin1String(kPortOption), DefaultSerialDevice());
    return device;
}

QString ResolveSerialDevice(const QStringList &args, const QSettings &settings, QString *error)
{
    if (const std::optional<QString> device = PortArgument(args, error))
        return *device;
    return ReadSerialDevice(settings);
}

QString ResolveSerialDevice(const QStringList &args, QString *error)
{
    const QSettings settings;
    return ResolveSerialDevice(args, settings, error);
}

} // namespace kw
