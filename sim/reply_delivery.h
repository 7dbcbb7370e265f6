#pragma once

#include "wire_pacer.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace kw::sim {

/// The charger's replies as the tool's end of the line hands them on: the wire timing of a WirePacer,
/// then what sits between the wire and the reader.
///
///   - Neither FIFO nor latency: each byte when it has crossed the wire (bytes due together, together).
///   - A UART FIFO of fifoBytes (1..64): each reply in pieces of up to fifoBytes, a piece when its last
///     byte has crossed.
///   - A USB adapter's latency timer of latencyMs: each reply whole (each piece, with a FIFO), latencyMs
///     after its last byte has crossed.
/// Times are monotonic nanoseconds, as in WirePacer.
class ReplyDelivery
{
public:
    static constexpr int kMaxFifoBytes = 64;

    /// fifoBytes 0: no FIFO; latencyMs 0: no latency timer.
    ReplyDelivery(bool paced, int fifoBytes, int latencyMs);

    /// One reply, ready to go on the wire at readyNs.
    void push(const QByteArray &reply, qint64 readyNs);
    /// The pieces due at nowNs, in order; each is one hand-over to the reader.
    QList<QByteArray> takeDue(qint64 nowNs);
    /// When the next piece falls due; empty when nothing is waiting.
    std::optional<qint64> nextDueNs() const;
    bool isEmpty() const { return m_pacer.isEmpty(); }

private:
    bool inPieces() const { return m_fifoBytes > 0 || m_latencyNs > 0; }

    WirePacer m_pacer;
    int m_fifoBytes;
    qint64 m_latencyNs;
    QList<qsizetype> m_pieces; ///< sizes of the pieces still in the pacer, in order (only in pieces)
};

} // namespace kw::sim
