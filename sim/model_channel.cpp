/*
 * Passes each write to the model at once, but queues the reply with a due time for a single-shot
 * timer to hand on from the event loop. A hang-up travels through the same queue as a marker
 * behind the last reply, so the receiver gets that reply before failed(). Once the charger has
 * vanished, open() keeps returning the error.
 */
#include "model_channel.h"

#include <algorithm>

namespace kw::sim {

namespace {

const QString kVanishedDetail = QStringLiteral("simulated charger: the charger's line was closed (it hung up)");

} // namespace

ModelChannel::ModelChannel(ChargerModel &model, int turnaroundMs, QObject *parent)
    : SerialChannel(parent), m_model(model), m_turnaroundMs(std::max(0, turnaroundMs))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { deliverDue(); });
}

SerialChannel::Result ModelChannel::open()
{
    // A close() may have thrown away the hang-up marker before it was delivered, and write()
    // queues it only once, so the loss has to be noticed here too.
    if (m_failOnHangUp && m_model.hungUp())
        m_vanished = true;
    if (m_vanished)
        return {kVanishedErrorCode, kVanishedDetail};
    // Replies that were under way while the port was closed are gone, as on a real line.
    m_deliveries.clear();
    m_open = true;
    return {};
}

void ModelChannel::close()
{
    m_open = false;
    m_deliveries.clear();
    m_timer.stop();
}

bool ModelChannel::write(const QByteArray &bytes)
{
    if (!m_open)
        return false;
    const QByteArray reply = m_model.receive(bytes);
    const qint64 due = m_clock.elapsed() + m_turnaroundMs + m_model.faults().latencyMs;
    // With a FIFO of 8, a reply of 20 bytes goes as 8, 8 and 4. An empty reply makes the piece 0
    // without a FIFO, but the loop then never runs.
    const qsizetype piece = m_uartFifo > 0 ? m_uartFifo : reply.size();
    for (qsizetype offset = 0; offset < reply.size(); offset += piece)
        schedule({due, reply.mid(offset, piece)});
    if (m_model.hungUp() && m_failOnHangUp && !m_hangUpScheduled) {
        m_hangUpScheduled = true;
        schedule({due, {}, true});
    }
    emit bytesWritten(bytes.size());
    return true;
}

QString ModelChannel::deviceName() const
{
    return QStringLiteral("simulated charger");
}

void ModelChannel::schedule(Delivery delivery)
{
    m_deliveries.append(std::move(delivery));
    if (!m_timer.isActive())
        m_timer.start(int(std::max<qint64>(0, m_deliveries.front().dueMs - m_clock.elapsed())));
}

void ModelChannel::deliverDue()
{
    // Each delivery is taken off the queue before it is handed on: a receiver may write, close or run
    // a nested event loop from its slot.
    while (m_open && !m_deliveries.isEmpty() && m_deliveries.front().dueMs <= m_clock.elapsed()) {
        const Delivery delivery = m_deliveries.takeFirst();
        if (delivery.hangUp) {
            // State is settled before the signal: a slot that calls open() from failed() already
            // gets the error.
            m_vanished = true;
            close();
            emit failed(kVanishedErrorCode, kVanishedDetail);
            return;
        }
        emit bytesReceived(delivery.bytes);
    }
    // A slot that wrote during bytesReceived may have started the timer through schedule().
    if (m_open && !m_deliveries.isEmpty() && !m_timer.isActive())
        m_timer.start(int(std::max<qint64>(0, m_deliveries.front().dueMs - m_clock.elapsed())));
}

} // namespace kw::sim
