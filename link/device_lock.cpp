#include "device_lock.h"

#include "port_errors.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kw {

namespace {

/// Where the serial port looks for a device name: a bare name lies in /dev, a path is taken as it is.
QString systemLocation(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) || name.startsWith(QLatin1String("../")))
        return name;
    return QStringLiteral("/dev/") + name;
}

} // namespace

DeviceLock::~DeviceLock()
{
    release();
}

void DeviceLock::release()
{
#if defined(Q_OS_UNIX)
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor drops the lock
#endif
    m_fd = -1;
    m_device.clear();
}

SerialChannel::Result DeviceLock::acquire(const QString &path)
{
    release();
#if defined(Q_OS_UNIX)
    const QString location = systemLocation(path);
    const QString device = QFileInfo(location).canonicalFilePath();
    if (device.isEmpty()) {
        const QString named = location == path ? path : QStringLiteral("%1 (%2)").arg(path, location);
        return {kPortErrorNotFound, QStringLiteral("%1: no such device").arg(named)};
    }
    const QString named = device == path ? path : QStringLiteral("%1 (%2)").arg(path, device);

    // Read-only and without becoming the controlling terminal: the descriptor only carries the lock;
    // the port opens the device for the transfer itself.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const QString system = QString::fromLocal8Bit(std::strerror(error));
        if (error == EBUSY) // another program opened it for itself alone
            return {kPortErrorInUse, QStringLiteral("%1: %2").arg(named, system)};
        if (error == EACCES || error == EPERM)
            return {kPortErrorAccessDenied, QStringLiteral("%1: %2").arg(named, system)};
        if (error == ENOENT || error == ENXIO || error == ENODEV)
            return {kPortErrorNotFound, QStringLiteral("%1: %2").arg(named, system)};
        return {kPortErrorUnknown, QStringLiteral("%1: %2").arg(named, system)};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return {kPortErrorInUse, QStringLiteral("%1: held by another program").arg(named)};
        return {kPortErrorUnknown, QStringLiteral("%1: cannot be locked (%2)").arg(named, QString::fromLocal8Bit(std::strerror(error)))};
    }
    m_fd = fd;
    m_device = device;
#else
    // Windows opens a COM port for one program at a time by itself.
    m_device = path;
#endif
    return {};
}

} // namespace kw
