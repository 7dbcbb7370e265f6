#pragma once

#include "capsule.h"
#include "profile_backup.h"
#include "task.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace kw {

class ChargerLink;
struct TransferReport;

/// The named steps of a job on one charger, in the order they run.
enum class JobStep {
    Check,    ///< the caller's policy looks at the profile before anything goes out
    Backup,   ///< the charger's profile is received and kept as a file
    Send,     ///< download start, the writable rows, download end
    ReadBack, ///< the charger's profile is received again and compared with what was sent
    Repair,   ///< rows that read back different are sent again and read again
    Receive,  ///< the one step of a receive job: every row from the charger
    Done,     ///< every step ran
};

/// How far a job is, over all its steps: done of total on one bar that never runs backwards.
struct JobProgress
{
    JobStep step = JobStep::Check;
    int done = 0;
    int total = 0;
};

/// What a send job is asked to do besides sending. Everything comes from the caller: the job reads no
/// settings and asks nobody, so that one can run per port, each on a thread of its own.
struct SendJobOptions
{
    /// Looks at the profile before anything goes out; false: nothing is sent. Empty: no check.
    std::function<bool(const Capsule &)> check;
    bool backup = false;
    QString dataFolder; ///< the backup goes to <dataFolder>/backups/<charger>/
    bool readBack = false;
    /// The time that names the backup file (UTC).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    FilesInUse filesInUse = {}; ///< files the backup is never written over: the file sent, the login word file
};

/// Why the backup step failed, when the file could not be written: what the profile writer reported.
struct BackupWriteError
{
    int code = 0;
    QString text;
    QString detail;
};

/// The outcome of a send job, as data: the front ends only present it.
struct SendOutcome
{
    JobStep endedAt = JobStep::Check; ///< the step that ended the job; Done when every step ran
    bool declined = false;            ///< the check said no: nothing was sent
    bool cancelled = false;           ///< the user cancelled during endedAt
    bool lineLost = false;            ///< the line failed or the charger went away during endedAt
    bool chargerSilent = false;       ///< lineLost: the charger stopped answering while the port stayed open
    int lastAnsweredRow = 0;          ///< chargerSilent: the last row it answered in endedAt (0: none)
    QList<int> refused;               ///< rows the charger refused (among leftOut): not read back
    bool stoppedAtRow = false;        ///< the row-failure policy stopped the send at a row
    int written = 0;                  ///< rows the charger acknowledged
    int total = 0;                    ///< writable rows of the profile
    QList<int> leftOut;               ///< rows not written though the send went on or was stopped, table order
    bool startAcknowledged = false;   ///< rows went out (the download start was taken)
    bool endAcknowledged = false;     ///< the charger was told to take the new rows into use
    BackupOutcome backup;             ///< problem None with a path once the backup file is written
    BackupWriteError backupError;     ///< backup.problem NotWritten: why
    bool readBackRan = false;         ///< the read-back was asked for and started
    QList<int> differing;             ///< rows read back with another value than sent, table order
    QList<int> notReadBack;           ///< rows that did not come back, table order
    /// Rows that needed a repair and then got through: sent only in a later round, or read back
    /// different and right after they were sent again. In the order they were repaired.
    QList<int> repaired;
    Capsule readBackProfile;          ///< the charger's rows as read back (rows in notReadBack: defaults)
    /// The charger may hold some rows of the new profile and some of the old one: the send started and
    /// not every row was taken, or the charger did not confirm the download end, and no complete
    /// read-back proved that the charger holds the profile.
    bool mayHoldMixedProfile = false;

    bool backedUp() const { return backup.ok() && !backup.path.isEmpty(); }
    /// Every row was taken but the charger did not confirm the download end, as the send broke off.
    bool endUnconfirmed() const
    {
        return startAcknowledged && endedAt == JobStep::Send && !endAcknowledged && written == total;
    }
    bool readBackMatches() const { return readBackRan && differing.isEmpty() && notReadBack.isEmpty(); }
    /// Every step ran, every row was taken and activated, and a read-back (if asked) found the profile.
    bool succeeded() const
    {
        return endedAt == JobStep::Done && written == total && endAcknowledged && (!readBackRan || readBackMatches());
    }
};

/// Sends a profile to one charger as named steps: check, backup, send, read back. It runs on the
/// caller's link (connected already) and thread, holds the link busy from the first step to the last,
/// and reports progress as progressed() and the outcome as data. Row failures go to the link's
/// row-failure policy, which the caller sets.
class SendJob : public QObject
{
    Q_OBJECT

public:
    /// Rounds of sending again and reading again the rows that read back different.
    static constexpr int kRepairRounds = 2;

    SendJob(ChargerLink &link, SendJobOptions options, QObject *parent = nullptr);

    /// Runs every step on profile (copied first: edits meanwhile do not reach the charger). The job
    /// must live until the task ends.
    Task<SendOutcome> run(Capsule profile);
    /// The user's cancel: the running transfer ends before its next row, and no later step starts.
    void cancel();

signals:
    void progressed(const kw::JobProgress &progress);
    /// The charger's profile is kept in path, before anything is sent.
    void backupKept(const QString &path);

private:
    Task<void> runSteps(const Capsule &sent, SendOutcome &outcome);
    Task<bool> runBackup(SendOutcome &outcome);
    Task<void> runSend(const Capsule &profile, SendOutcome &outcome);
    Task<void> runReadBack(const Capsule &sent, SendOutcome &outcome);
    /// Sends the rows that read back different again and reads them again, up to kRepairRounds times.
    Task<void> runRepair(const Capsule &sent, SendOutcome &outcome);
    void startStep(JobStep step);
    /// Ends the job at step: true when the transfer was cancelled or lost its line.
    bool stoppedDuring(JobStep step, const TransferReport &report, SendOutcome &outcome) const;

    ChargerLink &m_link;
    SendJobOptions m_options;
    bool m_cancelled = false;
    JobStep m_step = JobStep::Check;
    int m_stepOffset = 0; ///< the bar's value where the running step began
    int m_total = 0;
};

} // namespace kw
