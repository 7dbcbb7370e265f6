#include "reply_wait.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace kw {

LinkClock SteadyLinkClock()
{
    return [] {
        static const QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock.elapsed();
    };
}

void AnswerTimes::reset(int ceilingMs)
{
    *this = AnswerTimes{};
    m_ceilingMs = ceilingMs;
}

void AnswerTimes::add(qint64 ms)
{
    const double sample = double(std::max<qint64>(ms, 0));
    if (m_samples++ == 0) {
        m_mean = sample;
        m_deviation = sample / 2;
        return;
    }
    // The gains TCP uses: 1/4 for the deviation, 1/8 for the mean.
    m_deviation = 0.75 * m_deviation + 0.25 * std::abs(m_mean - sample);
    m_mean = 0.875 * m_mean + 0.125 * sample;
}

int AnswerTimes::waitMs() const
{
    if (m_samples == 0)
        return m_ceilingMs;
    const int learned = int(std::ceil(m_mean + 4 * m_deviation));
    return std::min(m_ceilingMs, std::max(kFloorMs, learned));
}

void ReplyWait::bytesCame(qint64 at)
{
    if (m_firstByteAt < 0)
        m_firstByteAt = at;
    m_lastByteAt = std::max(m_lastByteAt, at);
}

qint64 ReplyWait::deadline() const
{
    const qint64 whole = m_sentAt + m_firstByteWaitMs;
    if (!began())
        return whole;
    // A reply that is still coming is never cut short by the first-byte wait, only by a gap.
    return m_lastByteAt + m_gapMs;
}

} // namespace kw
