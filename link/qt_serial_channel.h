#pragma once

#include "serial_channel.h"
#include "string_table.h"

#include <QSerialPort>

namespace kw {

#ifdef Q_OS_LINUX
/// Asks the serial driver of descriptor fd to pass received bytes on at once (ASYNC_LOW_LATENCY). A
/// USB adapter of the FTDI kind otherwise holds what it received until its 16 ms latency timer runs out.
/// Returns 0 when the flag is set (or already was), else the errno of the refusal: ENOTTY or EINVAL from
/// a device without the setting, such as a pseudo-terminal.
int RequestLowLatency(int fd);
#endif

/// The line to the charger on a real serial device (or a pseudo-terminal), through QSerialPort.
///
/// Errors that QSerialPort signals for no failure (NoError, TimeoutError, UnsupportedOperationError for
/// modem lines) are ignored. The first real failure on an open port closes it on the next pass of the
/// event loop and emits failed() once; a vanished device therefore costs one or two extra passes,
/// never a loop of read errors.
class QtSerialChannel : public SerialChannel
{
    Q_OBJECT

public:
    /// device: a path such as /dev/ttyS0, or a port name such as COM1.
    explicit QtSerialChannel(const QString &device, QObject *parent = nullptr);
    ~QtSerialChannel() override;

    /// Opens at 19200 8N1 without flow control, read and write, and drops stale input. A channel that
    /// is already open stays as it is and reports success. On Linux it also asks the driver for low
    /// latency; a device that refuses is only traced under kennwerk.link, the open goes on.
    Result open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override;
    QString deviceName() const override;
    QString lockPath() const override { return deviceName(); }

    /// Another device for the next open(); the current connection, if any, is unaffected.
    void setDeviceName(const QString &device);
    /// The language of the failure details (English by default, as the command line has them).
    void setDetailLanguage(int languageOffset) { m_languageOffset = languageOffset; }

    static constexpr qint32 kBaudRate = 19200;

private:
    void requestLowLatency();
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void finishFailure(quint64 generation, const Result &failure);

    QSerialPort m_port;
    QString m_device;
    int m_languageOffset = Language::kEnglish;
    /// Counts opens, so that a failure queued for an earlier connection never closes a later one.
    quint64 m_generation = 0;
    bool m_opening = false;
    bool m_failurePending = false;
};

} // namespace kw
