#pragma once

#include "charger_model.h"
#include "reply_delivery.h"
#include "wire_pacer.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

namespace kw::sim {

/// A one-shot wake-up at a monotonic time in nanoseconds. On Linux a timerfd, which keeps the
/// nanoseconds: a QTimer rounds every wait up to a whole millisecond, and at 0.52 ms a byte that rounding
/// would put most of a millisecond on every reply. Elsewhere a precise QTimer.
class DueTimer : public QObject
{
    Q_OBJECT

public:
    explicit DueTimer(QObject *parent = nullptr);
    ~DueTimer() override;

    /// Monotonic now, in the timer's time base.
    static qint64 nowNs();
    void start(qint64 dueNs);
    void stop();

signals:
    void timeout();

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback;
};

/// Serves a charger model on a POSIX pseudo-terminal, reached by the tool through a symbolic link.
///
/// The simulator keeps its own descriptor of the terminal side open, so a tool that closes the device
/// and opens it again finds the charger still there, and the terminal settings stay raw. Nothing polls:
/// input comes through a socket notifier, paced bytes through single-shot timers set to the next due byte.
/// Replies are handed to the terminal as ReplyDelivery says, each piece in its own write; the model's
/// latency fault is the latency timer of that delivery.
class PtyCharger : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString linkPath;   ///< the symbolic link the tool opens
        bool paced = false; ///< 19200 baud 8N1 in both directions
        int turnaroundMs = 0;
        int uartFifo = 0;   ///< 1..64: replies reach the tool in pieces of up to this many bytes; 0: no FIFO
        QString logPath;    ///< JSON lines, one per frame or text; empty: no log
    };

    PtyCharger(ChargerModel &model, Options options, QObject *parent = nullptr);
    ~PtyCharger() override;

    /// Opens the pseudo-terminal and makes the link; an empty text on success, else the reason.
    QString start();
    /// Closes the terminal and removes the link (only if it is still ours). Safe to call twice.
    void stop();

signals:
    /// The model hung up: its last reply has gone out and the device is gone.
    void hungUp();

private:
    static qint64 nowNs() { return DueTimer::nowNs(); }
    void readInput();
    void feedDueInput();
    void sendDueOutput();
    void flushOutput();
    void arm(DueTimer &timer, std::optional<qint64> dueNs);
    void writeLog();
    void hangUp();

    ChargerModel &m_model;
    Options m_options;
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    bool m_linkMade = false;
    bool m_hangUpPending = false;
    int m_hangUpWaits = 0; ///< checks so far whether the tool has read the last reply
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    WirePacer m_in;
    ReplyDelivery m_out;
    DueTimer m_inTimer;
    DueTimer m_outTimer;
    QTimer m_retryRead; ///< waits out a terminal that reports an error, instead of spinning on it
    QByteArray m_unsent; ///< due output the terminal has not taken yet (pieces that then go together)
    QFile m_log;
    qsizetype m_logged = 0; ///< model log records already written
};

} // namespace kw::sim
