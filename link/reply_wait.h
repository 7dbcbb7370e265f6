#pragma once

#include <QtGlobal>

#include <functional>

namespace kw {

/// Milliseconds on a monotonic clock. The link reads time only through one, so that the waiting rules
/// can be tried on a clock a test moves by hand.
using LinkClock = std::function<qint64()>;
/// The system's monotonic clock.
LinkClock SteadyLinkClock();

/// How long the rows of a transfer wait for the first byte of a reply: as long as this charger has been
/// seen to need, learned from its answer times as TCP learns its retransmission time-out from measured
/// round trips (a smoothed mean plus four times the smoothed deviation), never below a floor and never
/// above the reply time-out. Until the first answer is measured, the whole reply time-out.
class AnswerTimes
{
public:
    /// The learned wait never goes below this: timer and scheduling jitter of a loaded machine.
    static constexpr int kFloorMs = 40;

    /// Forgets what was learned (a new session, perhaps with another charger); ceilingMs: the reply time-out.
    void reset(int ceilingMs);
    /// One answer time: from the moment a first try's request had left the port to the first byte of
    /// its reply. Repeats are not measured: their reply may be a late answer to the try before.
    void add(qint64 ms);
    int waitMs() const;
    int samples() const { return m_samples; }

private:
    int m_ceilingMs = 400;
    int m_samples = 0;
    double m_mean = 0;
    double m_deviation = 0;
};

/// The wait for one reply: until the first byte, the given wait from the moment the request had left;
/// once bytes came, the reply ends when a whole frame has come, and a reply that stopped mid-frame (no
/// byte for gapMs) is given up then instead of at the end of the whole wait. Pure: the caller says
/// when bytes came and asks for the deadline.
class ReplyWait
{
public:
    ReplyWait(qint64 sentAt, int firstByteWaitMs, int gapMs)
        : m_sentAt(sentAt), m_firstByteWaitMs(firstByteWaitMs), m_gapMs(gapMs)
    {
    }

    /// Bytes came at time at (the latest of them).
    void bytesCame(qint64 at);
    bool began() const { return m_firstByteAt >= 0; }
    /// How long after the request the first byte came (-1: none yet).
    qint64 answerTime() const { return began() ? m_firstByteAt - m_sentAt : -1; }
    /// When the wait ends if nothing more comes.
    qint64 deadline() const;
    bool expired(qint64 now) const { return now >= deadline(); }

private:
    qint64 m_sentAt;
    int m_firstByteWaitMs;
    int m_gapMs;
    qint64 m_firstByteAt = -1;
    qint64 m_lastByteAt = -1;
};

} // namespace kw
