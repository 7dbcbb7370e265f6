#pragma once

#include "charger_model.h"
#include "port_errors.h"
#include "serial_channel.h"

#include <QElapsedTimer>

#include <algorithm>
#include <QList>
#include <QTimer>

namespace kw::sim {

/// In-process channel for tests: write() feeds the model; its replies arrive through bytesReceived from the
/// event loop (queued, optionally after turnaroundMs, and after the model's latency fault), as a real line
/// would deliver them: each reply in one piece, or in pieces of a UART FIFO. failed() is emitted (and the
/// channel closes) when the model hangs up, to model a vanished device when asked to.
class ModelChannel : public kw::SerialChannel
{
    Q_OBJECT

public:
    /// The code failed() reports for a charger that hung up, and that open() gives afterwards: the
    /// port layer's code for a device that went away.
    static constexpr int kVanishedErrorCode = kw::kPortErrorVanished;

    explicit ModelChannel(ChargerModel &model, int turnaroundMs = 0, QObject *parent = nullptr);

    Result open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override;
    /// The model takes every byte at once, so nothing ever waits for output; write() emits
    /// bytesWritten before it returns.
    qint64 bytesToWrite() const override { return 0; }
    QString deviceName() const override;

    /// With true, a hang-up of the model closes the channel and emits failed() once its last reply has
    /// arrived; with false (the default) the charger just falls silent.
    void setFailOnHangUp(bool fail) { m_failOnHangUp = fail; }
    /// 1..64: each reply arrives in pieces of up to this many bytes, one bytesReceived each; 0 (the
    /// default): in one piece.
    void setUartFifo(int bytes) { m_uartFifo = std::clamp(bytes, 0, 64); }
    /// Whether the channel has reported the charger as gone.
    bool vanished() const { return m_vanished; }

private:
    struct Delivery
    {
        qint64 dueMs;
        QByteArray bytes;
        bool hangUp = false;
    };

    void schedule(Delivery delivery);
    void deliverDue();

    ChargerModel &m_model;
    int m_turnaroundMs;
    int m_uartFifo = 0;
    bool m_open = false;
    bool m_failOnHangUp = false;
    bool m_hangUpScheduled = false;
    bool m_vanished = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<Delivery> m_deliveries; ///< in due order
};

} // namespace kw::sim
