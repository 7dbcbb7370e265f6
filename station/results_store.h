#pragma once

#include "result_record.h"
#include "results_errors.h"
#include "results_location.h"
#include "sql_connection.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QUuid>

#include <memory>

class QTimer;

namespace kw {

class Language;
class ResultsForwarder;
class ResultsKeeper;
struct ResultsStoreShared;

struct ResultsStoreOptions
{
    QString spoolPath;                          ///< empty: DefaultSpoolPath()
    int retryIntervalMs = 2000;                 ///< between tries to reach a database that is away
    int busyTimeoutMs = kSqliteBusyTimeoutMs;   ///< of each SQLite file
    int batchSize = 100;                        ///< records forwarded from the spool in one transaction
    /// A database call that has not returned after this long shows as NotAnswering.
    int notAnsweringAfterMs = 3000;
    /// How long the end of the store waits for a forwarder in a database call before leaving it behind.
    int forwarderStopMs = 2000;
};

enum class ResultsState {
    Starting,     ///< the first connect has not been tried yet
    Writing,      ///< the database is reached; every record so far is committed or being forwarded
    Unavailable,  ///< the database cannot be reached or refuses (error says why): records wait in the spool
    Forwarding,   ///< the database is back and takes the spooled records, oldest first
    NotAnswering, ///< a call to the database has run for seconds without an answer (a lock, a frozen server)
    Refused,      ///< the database can never take records as it is (error says why): a station stops
};

/// "writing", "unavailable", "not-answering", …: the state's name for a program (--json).
QString ResultsStateKey(ResultsState state);

/// Where the store is, as a person is told it.
struct ResultsStatus
{
    ResultsState state = ResultsState::Starting;
    QString location;          ///< the database, as shown (never with a password)
    QString spoolPath;
    qint64 written = 0;        ///< records the database committed since the store started
    qint64 spooled = 0;        ///< records in the spool waiting for this database
    qint64 heldInMemory = 0;   ///< records kept nowhere yet (the spool failed): lost if the program ends
    qint64 spooledForOthers = 0; ///< records in the spool for another database (not forwarded here)
    qint64 unreadable = 0;     ///< spooled records for this database that cannot be read (they stay)
    ResultsError error;        ///< why the database is not written
    ResultsError spoolError;   ///< why the spool could not be used
    int retryIntervalMs = 0;
    QDateTime notAnsweringSince; ///< NotAnswering: when the call that has not returned began (UTC)

    friend bool operator==(const ResultsStatus &, const ResultsStatus &) = default;
};

/// The status line for a person, in language.
QString ResultsStatusText(const ResultsStatus &status, const Language &language);

/// What flush() found.
struct ResultsFlush
{
    bool settled = false; ///< the forwarder made its try before the deadline
    ResultsStatus status; ///< spooled and heldInMemory say what did not reach the database
};

/// What a flush left behind, for the end of a run: empty when every record reached the database.
QString ResultsFlushText(const ResultsFlush &flush, const Language &language);

/// "2 records were lost (serial numbers: 23456, 23457)."; empty for none.
QString LostRecordsText(const QList<ResultRecord> &records, const Language &language);
/// What a store's start recorded as interrupted, with each unit's serial and step; empty for none.
QString RecoveredAttemptsText(const QList<ResultRecord> &records, const Language &language);

/// Whether location can take records at all, found by opening it for writing on the calling thread
/// (bounded by the connect and busy time-outs): the permanent problem (IsPermanentResultsProblem), or
/// none. A database that cannot be reached now is no problem here: its records wait in the spool.
ResultsError CheckResultsTarget(const ResultsLocation &location, int busyTimeoutMs = kSqliteBusyTimeoutMs);

/// The results of a station. A record is kept (committed and synced to the local SQLite spool) by the
/// caller's keep(), which waits for the local disk only, never for the results database; a forwarder
/// on a thread of its own brings the spooled records to the database in their order and is the only
/// part that waits on it. A record leaves the spool only after the database committed it, and the
/// database takes a record id once, so a record is never lost or doubled, also across a crash. A unit
/// in progress is written as an open attempt (beginAttempt) and closed by its record; the attempts a
/// run that ended without closing them left (killed, powered off) are recorded as interrupted when a
/// store on the same spool starts. A spool left by an earlier run is forwarded when the store starts.
class ResultsStore : public QObject
{
    Q_OBJECT

public:
    explicit ResultsStore(ResultsLocation location, ResultsStoreOptions options = {}, QObject *parent = nullptr);
    /// Ends the keeper, and the forwarder when it answers within a second or two; a forwarder caught in
    /// a call to a database that does not answer is left behind (every record is in the spool).
    ~ResultsStore() override;

    /// Keeps record: committed and synced to the spool when it returns ok. Else the record is held in
    /// memory and tried again every retryIntervalMs, and the error says why. A null id is replaced by a
    /// new one. Thread-safe; waits only for the local disk.
    ResultsError keep(const ResultRecord &record);
    /// Writes record as a unit in progress (again as it goes on); keep() with the same id closes it.
    ResultsError beginAttempt(const ResultRecord &record);
    /// One more try to bring the spooled records to the database, waited for until deadline.
    /// Thread-safe; not on the forwarder's thread.
    ResultsFlush flush(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    /// The latest status; thread-safe.
    ResultsStatus status() const;
    /// The records kept nowhere: the spool failed for them.
    QList<ResultRecord> heldRecords() const;
    /// The attempts of earlier runs that this store's start recorded as interrupted.
    QList<ResultRecord> recoveredAttempts() const;

    /// How many stores of this process left their forwarder behind in a call that did not return:
    /// such a process ends without waiting for its threads.
    static int abandonedForwarders();

signals:
    /// The database committed record id.
    void recordWritten(const QUuid &id);
    void statusChanged(const kw::ResultsStatus &status);

private:
    /// Emits the status as it is now (the watch on a call that does not return).
    void publishStatus();
    /// Emits status when it differs from the one emitted last.
    void publish(const kw::ResultsStatus &status);

    std::shared_ptr<ResultsStoreShared> m_shared;
    QThread *m_keeperThread = nullptr;
    ResultsKeeper *m_keeper = nullptr;
    QThread *m_forwarderThread = nullptr;
    ResultsForwarder *m_forwarder = nullptr;
    QTimer *m_watch = nullptr;
    int m_notAnsweringAfterMs = 0;
    int m_forwarderStopMs = 0;
    ResultsStatus m_published;
    QList<ResultRecord> m_recovered;
};

} // namespace kw
