/*
 * Runs one receive on the link, relaying its progress, then turns the link's report into an
 * outcome and walks the profile's rows to list those that did not come.
 */
#include "receive_job.h"

#include "charger_link.h"
#include "value_helpers.h"

namespace kw {

ReceiveJob::ReceiveJob(ChargerLink &link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(&m_link, &ChargerLink::transferProgressed, this, [this](int value, int maximum) {
        emit progressed({JobStep::Receive, value, maximum});
    });
}

void ReceiveJob::cancel()
{
    m_cancelled = true;
    m_link.abortTransfer();
}

Task<ReceiveOutcome> ReceiveJob::run(Capsule start)
{
    // A cancel made before this point is forgotten.
    m_cancelled = false;
    ReceiveOutcome outcome;
    outcome.profile = std::move(start);
    emit progressed({JobStep::Receive, 0, ChargerLink::kReceiveProgressMaximum});
    const TransferReport report = co_await m_link.ReceiveRowsInto(outcome.profile);
    outcome.received = m_link.rowsReceived();
    outcome.arrived = report.arrived;
    outcome.leftOut = report.leftOut;
    outcome.lineLost = report.lineLost || !m_link.isOpen();
    // A lost line outranks a cancel: when both happen, only lineLost is set.
    outcome.cancelled = !outcome.lineLost && (report.cancelledByUser || m_cancelled);
    outcome.stopped = report.stoppedAtRow;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    // Each pass feeds the last identifier back in; with 10 rows of which 8 came, total ends at 10
    // and missing holds 2.
    while (outcome.profile.GetNextPar(hi, lo, hi, lo)) {
        ++outcome.total;
        if (!outcome.received.contains(MakeParID(hi, lo)))
            outcome.missing << MakeParID(hi, lo);
    }
    co_return outcome;
}

} // namespace kw
