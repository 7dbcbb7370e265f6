/*
 * Gives each byte the time at which it has crossed the line and holds it in a queue until it is
 * taken. Bytes line up one behind another, with m_lineFreeUnits carrying the end of the last one
 * from push to push. Reading moves m_head forward, and the consumed front is removed later in one
 * go.
 */
#include "wire_pacer.h"

#include <algorithm>

namespace kw::sim {

void WirePacer::push(const QByteArray &bytes, qint64 readyNs)
{
    const qint64 readyUnits = readyNs * kUnitsPerNs;
    for (char byte : bytes) {
        // A byte ready at 100 on a line busy until 250 starts at 250. This also keeps due times in
        // order, which lets takeDue() stop at the first byte not yet due.
        const qint64 start = std::max(readyUnits, m_lineFreeUnits);
        m_lineFreeUnits = m_paced ? start + kByteUnits : start;
        m_queue.append({byte, m_lineFreeUnits});
    }
}

QList<WirePacer::DueByte> WirePacer::takeDue(qint64 nowNs)
{
    const qint64 nowUnits = nowNs * kUnitsPerNs;
    QList<DueByte> due;
    while (m_head < m_queue.size() && m_queue[m_head].dueUnits <= nowUnits) {
        const Queued &q = m_queue[m_head++];
        // Rounded up, so that a byte is never reported before it is due.
        due.append({q.byte, (q.dueUnits + kUnitsPerNs - 1) / kUnitsPerNs});
    }
    // A stream that never runs dry would keep the consumed bytes forever.
    if (m_head == m_queue.size() || m_head >= kCompactAfter) {
        m_queue.remove(0, m_head);
        m_head = 0;
    }
    return due;
}

std::optional<qint64> WirePacer::nextDueNs() const
{
    if (m_head >= m_queue.size())
        return std::nullopt;
    return (m_queue[m_head].dueUnits + kUnitsPerNs - 1) / kUnitsPerNs;
}

std::optional<qint64> WirePacer::nextDueNs(bool (*wakeFor)(char)) const
{
    if (m_head >= m_queue.size())
        return std::nullopt;
    qsizetype i = m_head;
    // Falls back to the last queued byte if wakeFor accepts none, so the rest still gets a
    // wake-up.
    while (i + 1 < m_queue.size() && !wakeFor(m_queue[i].byte))
        ++i;
    return (m_queue[i].dueUnits + kUnitsPerNs - 1) / kUnitsPerNs;
}

std::optional<qint64> WirePacer::dueNsAt(qsizetype offset) const
{
    if (offset < 0 || m_head + offset >= m_queue.size())
        return std::nullopt;
    return (m_queue[m_head + offset].dueUnits + kUnitsPerNs - 1) / kUnitsPerNs;
}

QByteArray WirePacer::take(qsizetype count)
{
    // Due times are not checked here, so the caller has to ask dueNsAt() first; too large a count
    // takes what is there.
    const qsizetype n = std::clamp<qsizetype>(count, 0, m_queue.size() - m_head);
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        bytes.append(m_queue[m_head++].byte);
    if (m_head == m_queue.size() || m_head >= kCompactAfter) {
        m_queue.remove(0, m_head);
        m_head = 0;
    }
    return bytes;
}

qint64 WirePacer::wireTimeNs(qint64 count)
{
    // Rounds up once for the whole count, so the error stays below one nanosecond.
    return (count * kByteUnits + kUnitsPerNs - 1) / kUnitsPerNs;
}

} // namespace kw::sim
