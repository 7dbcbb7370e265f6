#include "qt_serial_channel.h"

#include "log_categories.h"
#include "port_errors.h"

#include <QMetaObject>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace kw {

#ifdef Q_OS_LINUX
int RequestLowLatency(int fd)
{
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return errno;
    if (serial.flags & ASYNC_LOW_LATENCY)
        return 0;
    serial.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &serial) == 0 ? 0 : errno;
}
#endif

QtSerialChannel::QtSerialChannel(const QString &device, QObject *parent)
    : SerialChannel(parent)
    , m_device(device)
{
    m_port.setPortName(device);
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialChannel::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialChannel::onErrorOccurred);
    connect(&m_port, &QSerialPort::bytesWritten, this, &SerialChannel::bytesWritten);
}

QtSerialChannel::~QtSerialChannel()
{
    // Closing here, while the members are still whole, keeps the port's own destructor from
    // signalling into a half-destroyed channel.
    m_port.disconnect(this);
    m_port.close();
}

SerialChannel::Result QtSerialChannel::open()
{
    if (m_port.isOpen())
        return {};

    m_port.setPortName(m_device);
    m_port.setBaudRate(kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);

    ++m_generation;
    m_failurePending = false;
    m_opening = true;
    Result result;
    if (!m_port.open(QIODevice::ReadWrite)) {
        result = DescribePortError(m_port, PortPhase::Opening, m_device, m_languageOffset);
    } else if (!m_port.clear()) {
        // Qt keeps whatever input waited before the open; a line we cannot flush is no clean start.
        result = DescribePortError(m_port, PortPhase::Open, m_device, m_languageOffset);
        m_port.close();
    } else {
        requestLowLatency();
    }
    m_opening = false;

    if (!m_port.isOpen() && result.errorCode == 0) {
        result.errorCode = kPortErrorUnknown;
        result.detail = PortErrorDetail(kPortErrorUnknown, QSerialPort::UnknownError, PortPhase::Opening, m_device,
                                        m_port.errorString(), m_languageOffset);
    }
    return result;
}

void QtSerialChannel::close()
{
    m_failurePending = false;
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialChannel::isOpen() const
{
    return m_port.isOpen();
}

bool QtSerialChannel::write(const QByteArray &bytes)
{
    if (!m_port.isOpen() || m_failurePending)
        return false;
    qsizetype handedOn = 0;
#ifdef Q_OS_UNIX
    // Straight to the driver while Qt holds nothing of ours: through QSerialPort every request would
    // switch its write notifier on and off again, and with the GLib dispatcher each switch wakes the
    // event loop once more. A frame always fits the driver's buffer. Whatever the driver does not take
    // (EAGAIN, an error) goes through Qt, which waits for room or reports the failure its own way.
    if (m_port.bytesToWrite() == 0) {
        const ssize_t written = ::write(int(m_port.handle()), bytes.constData(), size_t(bytes.size()));
        if (written > 0)
            handedOn = written;
    }
#endif
    if (handedOn > 0)
        emit bytesWritten(handedOn);
    const qsizetype rest = bytes.size() - handedOn;
    if (rest == 0)
        return true;
    // Through the pointer overload: it always copies into the port's buffer, whereas the QByteArray one
    // may keep a large array shared, and the caller wipes what it wrote (the login text).
    if (m_port.write(bytes.constData() + handedOn, rest) != rest)
        return false;
    // Handed to the driver now rather than on the next pass of the event loop, so that the wait for the
    // request to be sent usually has nothing left to wait for.
    m_port.flush();
    return true;
}

qint64 QtSerialChannel::bytesToWrite() const
{
    return m_port.isOpen() ? m_port.bytesToWrite() : 0;
}

QString QtSerialChannel::deviceName() const
{
    return m_device;
}

void QtSerialChannel::setDeviceName(const QString &device)
{
    m_device = device;
}

void QtSerialChannel::requestLowLatency()
{
#ifdef Q_OS_LINUX
    // Only the delay of replies depends on it, never whether they come: a refusal is worth a trace line.
    const int error = RequestLowLatency(int(m_port.handle()));
    if (error == 0)
        qCDebug(lcLink).noquote() << m_device << "low latency on";
    else
        qCDebug(lcLink).noquote() << m_device << "keeps its latency (no low-latency setting:"
                                  << QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
#endif
}

void QtSerialChannel::onReadyRead()
{
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        emit bytesReceived(bytes);
}

void QtSerialChannel::onErrorOccurred(QSerialPort::SerialPortError error)
{
    // Failures while opening are open()'s result; one failure per connection is enough.
    if (m_opening || m_failurePending || !m_port.isOpen() || !IsPortFailure(error))
        return;

    m_failurePending = true;
    const Result failure = DescribePortError(m_port, PortPhase::Open, m_device, m_languageOffset);
    // Closed on the next pass of the event loop, not here: QSerialPort's own notifier code is still on
    // the stack, and whoever handles failed() may reopen or delete the channel. Qt 6.4 keeps
    // signalling ReadError for a hung-up device until the port closes; m_failurePending swallows those.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation, failure] { finishFailure(generation, failure); }, Qt::QueuedConnection);
}

void QtSerialChannel::finishFailure(quint64 generation, const Result &failure)
{
    // close() (and any later open) came first: whoever closed the port no longer waits for this line.
    if (generation != m_generation || !m_failurePending)
        return;
    m_failurePending = false;
    m_port.close();
    emit failed(failure.errorCode, failure.detail);
}

} // namespace kw
