/*
 * Sends replies through a WirePacer and hands them on as bytes fall due or, with a FIFO or a
 * latency, in whole pieces. In pieces, m_pieces holds the lengths of what waits in the pacer, so
 * bytes and lengths must be added and taken together.
 */
#include "reply_delivery.h"

#include <algorithm>

namespace kw::sim {

ReplyDelivery::ReplyDelivery(bool paced, int fifoBytes, int latencyMs)
    : m_pacer(paced), m_fifoBytes(std::clamp(fifoBytes, 0, kMaxFifoBytes)),
      m_latencyNs(qint64(std::max(0, latencyMs)) * 1'000'000)
{
}

void ReplyDelivery::push(const QByteArray &reply, qint64 readyNs)
{
    if (reply.isEmpty())
        return;
    m_pacer.push(reply, readyNs);
    if (!inPieces())
        return;
    // A FIFO of 16 splits 40 bytes into 16, 16 and 8; with latency alone the reply is one piece.
    const qsizetype piece = m_fifoBytes > 0 ? m_fifoBytes : reply.size();
    for (qsizetype offset = 0; offset < reply.size(); offset += piece)
        m_pieces.append(std::min(piece, reply.size() - offset));
}

QList<QByteArray> ReplyDelivery::takeDue(qint64 nowNs)
{
    QList<QByteArray> pieces;
    if (!inPieces()) {
        QByteArray due;
        for (const WirePacer::DueByte &b : m_pacer.takeDue(nowNs))
            due.append(b.byte);
        if (!due.isEmpty())
            pieces.append(due);
        return pieces;
    }
    while (!m_pieces.isEmpty()) {
        // Offsets count from the first byte still waiting, so size - 1 is the last byte of the
        // front piece.
        const auto lastByteDue = m_pacer.dueNsAt(m_pieces.front() - 1);
        if (!lastByteDue || *lastByteDue + m_latencyNs > nowNs)
            break;
        pieces.append(m_pacer.take(m_pieces.takeFirst()));
    }
    return pieces;
}

std::optional<qint64> ReplyDelivery::nextDueNs() const
{
    if (!inPieces())
        return m_pacer.nextDueNs();
    if (m_pieces.isEmpty())
        return std::nullopt;
    const auto lastByteDue = m_pacer.dueNsAt(m_pieces.front() - 1);
    return lastByteDue ? std::optional(*lastByteDue + m_latencyNs) : std::nullopt;
}

} // namespace kw::sim
