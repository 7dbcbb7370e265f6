#include "device_lock.h"

#include "port_errors.h"
#include "string_table.h"

#include <QDir>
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

QString SerialDeviceLocation(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (name.startsWith(QLatin1String("./")) || name.startsWith(QLatin1String("../")))
        return QDir::cleanPath(QDir::current().absoluteFilePath(name));
    return QStringLiteral("/dev/") + name;
}

namespace {

QString systemLocation(const QString &name)
{
    return SerialDeviceLocation(name);
}

constexpr int kTextCannotBeLocked = 4712;

/// "DEVICE: what failed": in English with the system's text where there is one, in German in the
/// program's words (the system's texts are English).
SerialChannel::Result lockFailure(int code, const QString &named, const QString &system, int languageOffset)
{
    if (languageOffset != Language::kEnglish || system.isEmpty())
        return {code, QStringLiteral("%1: %2").arg(named, PortErrorText(code, languageOffset))};
    return {code, QStringLiteral("%1: %2").arg(named, system)};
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

SerialChannel::Result DeviceLock::acquire(const QString &path, int languageOffset)
{
    release();
#if defined(Q_OS_UNIX)
    const QString location = systemLocation(path);
    const QString device = QFileInfo(location).canonicalFilePath();
    if (device.isEmpty()) {
        const QString named = location == path ? path : QStringLiteral("%1 (%2)").arg(path, location);
        return lockFailure(kPortErrorNotFound, named, QString(), languageOffset);
    }
    const QString named = device == path ? path : QStringLiteral("%1 (%2)").arg(path, device);

    // Read-only and without becoming the controlling terminal: the descriptor only carries the lock;
    // the port opens the device for the transfer itself.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const QString system = QString::fromLocal8Bit(std::strerror(error));
        if (error == EBUSY) // another program opened it for itself alone
            return lockFailure(kPortErrorInUse, named, system, languageOffset);
        if (error == EACCES || error == EPERM)
            return lockFailure(kPortErrorAccessDenied, named, system, languageOffset);
        if (error == ENOENT || error == ENXIO || error == ENODEV)
            return lockFailure(kPortErrorNotFound, named, system, languageOffset);
        return lockFailure(kPortErrorUnknown, named, system, languageOffset);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return lockFailure(kPortErrorInUse, named, QString(), languageOffset);
        const Language lang(languageOffset);
        if (languageOffset != Language::kEnglish)
            return {kPortErrorUnknown, QStringLiteral("%1: %2").arg(named, lang.GetResText(kTextCannotBeLocked))};
        return {kPortErrorUnknown, QStringLiteral("%1: %2 (%3)")
                                       .arg(named, lang.GetResText(kTextCannotBeLocked),
                                            QString::fromLocal8Bit(std::strerror(error)))};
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
