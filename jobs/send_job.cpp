#include "send_job.h"

#include "capsule.h"
#include "charger_link.h"
#include "messages.h"
#include "profile_read_back.h"

namespace kw {

namespace {

/// Keeps what the profile writer reports about a backup it could not write, for the outcome.
class CapturedMessage : public MessageSink
{
public:
    int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) override
    {
        error = {code, text, detail};
        return kAnswerOk;
    }
    BackupWriteError error;
};

int WritableRows(const Capsule &profile)
{
    int rows = 0;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (profile.GetNextPar(hi, lo, hi, lo))
        rows += IsWritableRow(profile, MakeParID(hi, lo));
    return rows;
}

/// The bar's share of a step: the link's progress maximum of the transfer it runs.
int StepMaximum(JobStep step)
{
    switch (step) {
    case JobStep::Backup:
    case JobStep::ReadBack:
    case JobStep::Receive:
        return ChargerLink::kReceiveProgressMaximum;
    case JobStep::Send:
        return ChargerLink::kSendProgressMaximum;
    case JobStep::Check:
    case JobStep::Repair:
    case JobStep::Done:
        break;
    }
    return 0;
}

} // namespace

SendJob::SendJob(ChargerLink &link, SendJobOptions options, QObject *parent)
    : QObject(parent), m_link(link), m_options(std::move(options))
{
    connect(&m_link, &ChargerLink::transferProgressed, this, [this](int value, int) {
        // A repair runs past the steps the bar was laid out for: it stays full meanwhile.
        emit progressed({m_step, std::min(m_stepOffset + value, m_total), m_total});
    });
}

void SendJob::cancel()
{
    m_cancelled = true;
    m_link.abortTransfer();
}

void SendJob::startStep(JobStep step)
{
    if (m_step != JobStep::Check)
        m_stepOffset += StepMaximum(m_step);
    m_step = step;
    emit progressed({m_step, m_stepOffset, m_total});
}

bool SendJob::stoppedDuring(JobStep step, const TransferReport &report, SendOutcome &outcome) const
{
    outcome.lineLost = report.lineLost || !m_link.isOpen();
    outcome.cancelled = !outcome.lineLost && (report.cancelledByUser || m_cancelled);
    if (!outcome.lineLost && !outcome.cancelled)
        return false;
    outcome.chargerSilent = report.chargerSilent;
    outcome.lastAnsweredRow = report.lastAnsweredRow;
    outcome.endedAt = step;
    return true;
}

Task<SendOutcome> SendJob::run(Capsule profile)
{
    const Capsule sent = std::move(profile);
    SendOutcome outcome;
    outcome.total = WritableRows(sent);
    m_cancelled = false;
    m_step = JobStep::Check;
    m_stepOffset = 0;
    m_total = StepMaximum(JobStep::Send) + (m_options.backup ? StepMaximum(JobStep::Backup) : 0)
              + (m_options.readBack ? StepMaximum(JobStep::ReadBack) : 0);

    if (m_options.check && !m_options.check(sent)) {
        outcome.declined = true;
        co_return outcome;
    }
    if (!m_link.isOpen()) {
        outcome.lineLost = true;
        co_return outcome;
    }
    // One operation from the first step to the last: a lost line is reported once, after the job.
    {
        const ChargerLink::BusyScope busy(m_link);
        co_await runSteps(sent, outcome);
    }
    co_return outcome;
}

Task<void> SendJob::runSteps(const Capsule &sent, SendOutcome &outcome)
{
    if (m_options.backup) {
        const bool backedUp = co_await runBackup(outcome);
        if (!backedUp)
            co_return;
    }
    co_await runSend(sent, outcome);
    if (outcome.endedAt != JobStep::Check)
        co_return;
    if (m_options.readBack) {
        co_await runReadBack(sent, outcome);
        if (outcome.endedAt != JobStep::Check)
            co_return;
        co_await runRepair(sent, outcome);
        if (outcome.endedAt != JobStep::Check)
            co_return;
    }
    outcome.endedAt = outcome.stoppedAtRow || !outcome.startAcknowledged ? JobStep::Send : JobStep::Done;
}

Task<bool> SendJob::runBackup(SendOutcome &outcome)
{
    startStep(JobStep::Backup);
    Capsule charger;
    const TransferReport report = co_await m_link.ReceiveRowsInto(charger);
    if (stoppedDuring(JobStep::Backup, report, outcome))
        co_return false;
    CapturedMessage writer;
    outcome.backup = WriteProfileBackup(charger, m_link.rowsReceived(), m_options.dataFolder, m_options.clock(), writer,
                                        m_options.filesInUse);
    outcome.backupError = writer.error;
    if (outcome.backup.ok()) {
        emit backupKept(outcome.backup.path);
        co_return true;
    }
    outcome.endedAt = JobStep::Backup;
    co_return false;
}

Task<void> SendJob::runSend(const Capsule &profile, SendOutcome &outcome)
{
    startStep(JobStep::Send);
    const TransferReport report = co_await m_link.SendRows(profile);
    outcome.written = report.arrived;
    outcome.leftOut = report.leftOut;
    outcome.refused = report.refused;
    outcome.startAcknowledged = report.startAcknowledged;
    outcome.endAcknowledged = report.endAcknowledged;
    outcome.stoppedAtRow = report.stoppedAtRow;
    outcome.repaired = report.repaired;
    // Without the download end the charger has not confirmed that it took the new rows into use.
    outcome.mayHoldMixedProfile = report.startAcknowledged && (report.arrived < outcome.total || !report.endAcknowledged);
    if (stoppedDuring(JobStep::Send, report, outcome))
        co_return;
    // Nothing went out after a download start the charger did not take: there is nothing to read back.
    if (!report.startAcknowledged)
        outcome.endedAt = JobStep::Send;
}

Task<void> SendJob::runReadBack(const Capsule &sent, SendOutcome &outcome)
{
    startStep(JobStep::ReadBack);
    outcome.readBackRan = true;
    Capsule received;
    // A row the charger refused was never written: reading it back proves nothing.
    QList<int> rows;
    if (!outcome.refused.isEmpty()) {
        std::uint8_t hi = 0;
        std::uint8_t lo = 0;
        while (sent.GetNextPar(hi, lo, hi, lo)) {
            if (!outcome.refused.contains(MakeParID(hi, lo)))
                rows << MakeParID(hi, lo);
        }
    }
    const TransferReport report = co_await m_link.ReceiveRowsInto(received, rows);
    ReadBackResult result = CompareSentRows(sent, received, m_link.rowsReceived());
    result.missing.removeIf([&outcome](int id) { return outcome.refused.contains(id); });
    result.differing.removeIf([&outcome](int id) { return outcome.refused.contains(id); });
    outcome.differing = result.differing;
    outcome.notReadBack = result.missing;
    outcome.readBackProfile = received;
    // Only a read-back of every row proves what the charger holds, for better or worse.
    // A refused row keeps the charger's old value beside the new ones.
    if (result.missing.isEmpty())
        outcome.mayHoldMixedProfile = outcome.startAcknowledged && (!result.differing.isEmpty() || !outcome.refused.isEmpty());
    stoppedDuring(JobStep::ReadBack, report, outcome);
}

Task<void> SendJob::runRepair(const Capsule &sent, SendOutcome &outcome)
{
    // A row the charger stored other than sent (noise that the frames' byte sum let through) gets
    // another send of that row alone, and is proved by reading it again. Rows left out by the
    // row-failure policy stay left out, and a send stopped at a row is not taken up again.
    QList<int> rows = outcome.differing;
    rows.removeIf([&outcome](int id) { return outcome.leftOut.contains(id); });
    if (rows.isEmpty() || !outcome.startAcknowledged || outcome.stoppedAtRow)
        co_return;
    startStep(JobStep::Repair);
    for (int round = 0; round < kRepairRounds && !rows.isEmpty(); ++round) {
        if (stoppedDuring(JobStep::Repair, co_await m_link.SendRows(sent, rows), outcome))
            co_return;
        Capsule again = outcome.readBackProfile;
        if (stoppedDuring(JobStep::Repair, co_await m_link.ReceiveRowsInto(again, rows), outcome))
            co_return;
        outcome.readBackProfile = again;
        QList<int> still;
        for (int id : rows) {
            const bool back = m_link.rowsReceived().contains(id);
            if (back && again.GetDataFromCapsule(HiByte(id), LoByte(id)) == sent.GetDataFromCapsule(HiByte(id), LoByte(id))) {
                outcome.repaired << id;
                outcome.differing.removeAll(id);
            } else {
                still << id;
            }
        }
        rows = still;
    }
    if (outcome.notReadBack.isEmpty())
        outcome.mayHoldMixedProfile = !outcome.differing.isEmpty() || !outcome.refused.isEmpty();
}

} // namespace kw
