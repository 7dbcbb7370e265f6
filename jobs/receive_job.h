#pragma once

#include "capsule.h"
#include "send_job.h"

#include <QList>
#include <QObject>
#include <QSet>

namespace kw {

class ChargerLink;

/// The outcome of a receive job, as data.
struct ReceiveOutcome
{
    Capsule profile;          ///< the rows as received; a row that did not arrive keeps its value from before
    QSet<int> received;       ///< ids of the rows that came from the charger
    int total = 0;            ///< rows asked for
    int arrived = 0;          ///< rows that came
    QList<int> leftOut;       ///< rows the row-failure policy or a cancel left out, table order
    QList<int> missing;       ///< every row that did not arrive, table order
    bool cancelled = false;   ///< the user cancelled
    bool stopped = false;     ///< Abort at a row that failed: the rows after it were not asked for
    bool lineLost = false;    ///< the line failed or the charger went away

    /// Every row came from the charger.
    bool complete() const { return missing.isEmpty() && !lineLost && !cancelled; }
    /// Every row was asked for: nothing cancelled, stopped or cut off the receive (rows may have been
    /// left out by Ignore).
    bool ranThrough() const { return !cancelled && !stopped && !lineLost; }
};

/// Receives the charger's profile as one step (JobStep::Receive) on the caller's link and thread, with
/// progress as progressed() and the outcome as data. Row failures go to the link's row-failure policy.
class ReceiveJob : public QObject
{
    Q_OBJECT

public:
    explicit ReceiveJob(ChargerLink &link, QObject *parent = nullptr);

    /// Receives every row into a copy of start: the rows that do not arrive keep start's values. The
    /// job must live until the task ends.
    Task<ReceiveOutcome> run(Capsule start);
    /// The user's cancel: the receive ends before its next row.
    void cancel();

signals:
    void progressed(const kw::JobProgress &progress);

private:
    ChargerLink &m_link;
    bool m_cancelled = false;
};

} // namespace kw
