#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kw {

/// The byte line to the charger: the serial port, or an in-process charger in tests.
class SerialChannel : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        int errorCode = 0; ///< 0, or a port error code 8000..8021 (8005: held by another program)
        QString detail;    ///< what failed, naming the device first ("DEVICE: ..."), with the system's text
    };

    using QObject::QObject;
    ~SerialChannel() override = default;

    /// Opens the line at 19200 baud, 8 data bits, no parity, 1 stop bit, no flow control, and drops
    /// whatever input was waiting.
    virtual Result open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    /// Queues bytes for output; false (with the port closed) when the line failed.
    virtual bool write(const QByteArray &bytes) = 0;
    /// Bytes still waiting for output.
    virtual qint64 bytesToWrite() const = 0;
    /// The device this channel talks to, for messages.
    virtual QString deviceName() const = 0;
    /// The device that a DeviceLock keeps other programs off while this channel is in use; empty
    /// for a line that is no device of the system (an in-process charger).
    virtual QString lockPath() const { return {}; }

signals:
    /// Some of the queued output has left for the line (bytesToWrite() is lower by count).
    void bytesWritten(qint64 count);
    /// Bytes from the charger, in arrival order.
    void bytesReceived(const QByteArray &bytes);
    /// The line failed (device removed, read or write error); the channel has closed itself.
    void failed(int errorCode, const QString &detail);
};

} // namespace kw
