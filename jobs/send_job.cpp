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
        rows += profile.GetStatusOfPar(hi, lo) == -1;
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

bool SendJob::stoppedDuring(JobStep step, SendOutcome &outcome) const
{
    const TransferReport &report = m_link.lastTransfer();
    outcome.lineLost = report.lineLost || !m_link.isOpen();
    outcome.cancelled = !outcome.lineLost && (report.cancelledByUser || m_cancelled);
    if (!outcome.lineLost && !outcome.cancelled)
        return false;
    outcome.endedAt = step;
    return true;
}

SendOutcome SendJob::run(const Capsule &profile)
{
    const Capsule sent = profile;
    SendOutcome outcome;
    outcome.total = WritableRows(sent);
    m_cancelled = false;
    m_step = JobStep::Check;
    m_stepOffset = 0;
    m_total = StepMaximum(JobStep::Send) + (m_options.backup ? StepMaximum(JobStep::Backup) : 0)
              + (m_options.readBack ? StepMaximum(JobStep::ReadBack) : 0);

    if (m_options.check && !m_options.check(sent)) {
        outcome.declined = true;
        return outcome;
    }
    if (!m_link.isOpen()) {
        outcome.lineLost = true;
        return outcome;
    }
    // One operation from the first step to the last: a lost line is reported once, after the job.
    const ChargerLink::BusyScope busy(m_link);
    if (m_options.backup && !runBackup(outcome))
        return outcome;
    runSend(sent, outcome);
    if (outcome.endedAt != JobStep::Check)
        return outcome;
    if (m_options.readBack) {
        runReadBack(sent, outcome);
        if (outcome.endedAt != JobStep::Check)
            return outcome;
        runRepair(sent, outcome);
        if (outcome.endedAt != JobStep::Check)
            return outcome;
    }
    if (outcome.stoppedAtRow || !outcome.startAcknowledged)
        outcome.endedAt = JobStep::Send;
    else
        outcome.endedAt = JobStep::Done;
    return outcome;
}

bool SendJob::runBackup(SendOutcome &outcome)
{
    startStep(JobStep::Backup);
    Capsule charger;
    m_link.ReceiveRowsInto(charger);
    if (stoppedDuring(JobStep::Backup, outcome))
        return false;
    CapturedMessage writer;
    outcome.backup = WriteProfileBackup(charger, m_link.rowsReceived(), m_options.dataFolder, m_options.clock(), writer,
                                       m_options.filesInUse);
    outcome.backupError = writer.error;
    if (outcome.backup.ok()) {
        emit backupKept(outcome.backup.path);
        return true;
    }
    outcome.endedAt = JobStep::Backup;
    return false;
}

void SendJob::runSend(const Capsule &profile, SendOutcome &outcome)
{
    startStep(JobStep::Send);
    const TransferReport &report = m_link.SendRows(profile);
    outcome.written = report.arrived;
    outcome.leftOut = report.leftOut;
    outcome.startAcknowledged = report.startAcknowledged;
    outcome.endAcknowledged = report.endAcknowledged;
    outcome.stoppedAtRow = report.stoppedAtRow;
    outcome.repaired = report.repaired;
    // Without the download end the charger has not confirmed that it took the new rows into use.
    outcome.mayHoldMixedProfile = report.startAcknowledged && (report.arrived < outcome.total || !report.endAcknowledged);
    if (stoppedDuring(JobStep::Send, outcome))
        return;
    // Nothing went out after a download start the charger did not take: there is nothing to read back.
    if (!report.startAcknowledged)
        outcome.endedAt = JobStep::Send;
}

void SendJob::runReadBack(const Capsule &sent, SendOutcome &outcome)
{
    startStep(JobStep::ReadBack);
    outcome.readBackRan = true;
    Capsule received;
    m_link.ReceiveRowsInto(received);
    const ReadBackResult result = CompareSentRows(sent, received, m_link.rowsReceived());
    outcome.differing = result.differing;
    outcome.notReadBack = result.missing;
    outcome.readBackProfile = received;
    // Only a read-back of every row proves what the charger holds, for better or worse.
    if (result.missing.isEmpty())
        outcome.mayHoldMixedProfile = outcome.startAcknowledged && !result.differing.isEmpty();
    stoppedDuring(JobStep::ReadBack, outcome);
}

void SendJob::runRepair(const Capsule &sent, SendOutcome &outcome)
{
    // A row the charger stored other than sent (noise that the frames' byte sum let through) gets
    // another send of that row alone, and is proved by reading it again. Rows left out by the
    // row-failure policy stay left out, and a send stopped at a row is not taken up again.
    QList<int> rows = outcome.differing;
    rows.removeIf([&outcome](int id) { return outcome.leftOut.contains(id); });
    if (rows.isEmpty() || !outcome.startAcknowledged || outcome.stoppedAtRow)
        return;
    startStep(JobStep::Repair);
    for (int round = 0; round < kRepairRounds && !rows.isEmpty(); ++round) {
        m_link.SendRows(sent, rows);
        if (stoppedDuring(JobStep::Repair, outcome))
            return;
        Capsule again = outcome.readBackProfile;
        m_link.ReceiveRowsInto(again, rows);
        if (stoppedDuring(JobStep::Repair, outcome))
            return;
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
        outcome.mayHoldMixedProfile = !outcome.differing.isEmpty();
}

} // namespace kw
