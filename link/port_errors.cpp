#include "port_errors.h"

#include "string_table.h"

#include <QFile>

#include <utility>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <unistd.h>
#endif

namespace kw {

int PortErrorCode(QSerialPort::SerialPortError error, PortPhase phase, DeviceAccess access)
{
    switch (error) {
    case QSerialPort::NoError:
        return 0;
    case QSerialPort::DeviceNotFoundError:
        return kPortErrorNotFound;
    case QSerialPort::PermissionError:
        // Opening reports a lock file held by another program, or EBUSY from an exclusive open, as a
        // PermissionError, just like plain missing rights; only the file's permissions tell them apart.
        if (phase == PortPhase::Opening && access == DeviceAccess::Granted)
            return kPortErrorInUse;
        return kPortErrorAccessDenied;
    case QSerialPort::OpenError:
        return kPortErrorAlreadyOpen;
    case QSerialPort::UnsupportedOperationError:
        return kPortErrorUnsupported;
    case QSerialPort::ResourceError:
        return kPortErrorVanished;
    case QSerialPort::ReadError:
        return kPortErrorRead;
    case QSerialPort::WriteError:
        return kPortErrorWrite;
    case QSerialPort::NotOpenError:
        return kPortErrorNotOpen;
    case QSerialPort::TimeoutError:
        return kPortErrorTimeout;
    case QSerialPort::UnknownError:
        break;
    }
    return kPortErrorUnknown;
}

bool IsPortFailure(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
        return true;
    default:
        return false;
    }
}

DeviceAccess DeviceAccessOf(const QString &systemLocation)
{
#if defined(Q_OS_UNIX)
    const QByteArray path = QFile::encodeName(systemLocation);
    if (::access(path.constData(), R_OK | W_OK) == 0)
        return DeviceAccess::Granted;
    // A device that is missing or unreadable for another reason is no question of rights.
    return (errno == EACCES || errno == EPERM || errno == EROFS) ? DeviceAccess::Denied : DeviceAccess::Granted;
#else
    Q_UNUSED(systemLocation);
    return DeviceAccess::Granted;
#endif
}

namespace {

constexpr int kTextLineClosed = 4700; ///< "the charger's line was closed (...)"
constexpr int kTextWritingFailed = 4701;

/// The program's words for what failed, by port error code (German details).
constexpr std::pair<int, int> kPortErrorTexts[] = {
    {kPortErrorNotFound, 4702},  {kPortErrorAccessDenied, 4703}, {kPortErrorAlreadyOpen, 4704},
    {kPortErrorUnsupported, 4705}, {kPortErrorInUse, 4706},     {kPortErrorVanished, 4707},
    {kPortErrorRead, 4708},      {kPortErrorNotOpen, 4709},      {kPortErrorTimeout, 4710},
};
constexpr int kTextOtherPortError = 4711;

} // namespace

QString PortErrorText(int code, int languageOffset)
{
    int textId = kTextOtherPortError;
    for (const auto &[portCode, id] : kPortErrorTexts) {
        if (portCode == code)
            textId = id;
    }
    if (code == kPortErrorWrite)
        textId = kTextWritingFailed;
    return Language(languageOffset).GetResText(textId);
}

QString PortErrorDetail(int code, QSerialPort::SerialPortError error, PortPhase phase, const QString &device,
                        const QString &systemText, int languageOffset)
{
    const Language lang(languageOffset);
    if (phase == PortPhase::Open && (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)) {
        // A hung-up line makes read() return 0 without an errno, so the system's text is a leftover of
        // some earlier call ("Inappropriate ioctl for device"): it would only mislead.
        return QStringLiteral("%1: %2").arg(device, lang.GetResText(kTextLineClosed));
    }
    if (languageOffset != Language::kEnglish)
        return QStringLiteral("%1: %2").arg(device, PortErrorText(code, languageOffset));
    if (phase == PortPhase::Open && error == QSerialPort::WriteError)
        return QStringLiteral("%1: %2 (%3)").arg(device, lang.GetResText(kTextWritingFailed), systemText);
    return QStringLiteral("%1: %2").arg(device, systemText);
}

SerialChannel::Result DescribePortError(const QSerialPort &port, PortPhase phase, const QString &systemLocation,
                                        int languageOffset)
{
    const QSerialPort::SerialPortError error = port.error();
    const DeviceAccess access = (error == QSerialPort::PermissionError && phase == PortPhase::Opening)
                                    ? DeviceAccessOf(systemLocation)
                                    : DeviceAccess::Granted;
    SerialChannel::Result result;
    result.errorCode = PortErrorCode(error, phase, access);
    if (result.errorCode != 0)
        result.detail = PortErrorDetail(result.errorCode, error, phase, systemLocation, port.errorString(), languageOffset);
    return result;
}

} // namespace kw
