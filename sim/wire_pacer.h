#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace kw::sim {

/// One direction of a serial line: bytes go in when they are ready and come out when they would have
/// crossed the wire. Paced, each byte takes its 10 bit times at 19200 baud (8N1) after the line is free
/// and the byte is ready; unpaced, a byte comes out as soon as it is ready. Due times follow from the
/// schedule, never from when the caller happened to look, so a late look catches up and a long stream
/// keeps the exact rate. Times are monotonic nanoseconds from any fixed origin.
class WirePacer
{
public:
    static constexpr int kBaud = 19200;
    static constexpr int kBitsPerByte = 10;

    explicit WirePacer(bool paced) : m_paced(paced) {}

    bool paced() const { return m_paced; }
    /// Bytes that are ready at readyNs (the arrival, or the end of a turnaround).
    void push(const QByteArray &bytes, qint64 readyNs);

    struct DueByte
    {
        char byte;
        qint64 dueNs; ///< when its last bit has crossed the wire
    };
    /// Every byte due at nowNs, in order, with its due time.
    QList<DueByte> takeDue(qint64 nowNs);
    /// When the next byte falls due; empty when nothing is waiting.
    std::optional<qint64> nextDueNs() const;
    /// When the first waiting byte that wakeFor picks falls due, or else the last waiting byte: a reader
    /// that can only act on some bytes need not wake for the others.
    std::optional<qint64> nextDueNs(bool (*wakeFor)(char)) const;
    bool isEmpty() const { return m_head >= m_queue.size(); }
    /// When the waiting byte at offset (0: the next one) falls due; empty when fewer bytes wait.
    std::optional<qint64> dueNsAt(qsizetype offset) const;
    /// The next count waiting bytes (fewer when fewer wait), due or not: for a reader that takes
    /// bytes in pieces and has checked their due times itself.
    QByteArray take(qsizetype count);

    /// Wire time of count bytes in nanoseconds, rounded up.
    static qint64 wireTimeNs(qint64 count);

private:
    // Kept in thirds of a nanosecond: a byte then takes exactly 1 562 500 units, and no rounding error
    // builds up over a long stream.
    static constexpr qint64 kUnitsPerNs = 3;
    static constexpr qint64 kByteUnits = kUnitsPerNs * 1'000'000'000LL * kBitsPerByte / kBaud;
    static_assert(kByteUnits * kBaud == kUnitsPerNs * 1'000'000'000LL * kBitsPerByte);

    static constexpr qsizetype kCompactAfter = 4096;

    struct Queued
    {
        char byte;
        qint64 dueUnits;
    };

    bool m_paced;
    qint64 m_lineFreeUnits = 0; ///< when the last queued byte has left; later bytes start after it
    QList<Queued> m_queue;
    qsizetype m_head = 0;
};

} // namespace kw::sim
