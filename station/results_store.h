#pragma once

#include "result_record.h"
#include "results_errors.h"
#include "results_location.h"
#include "sql_connection.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QUuid>

#include <memory>

namespace kw {

class Language;
class ResultsWriter;
struct ResultsStoreShared;

struct ResultsStoreOptions
{
    QString spoolPath;                          ///< empty: DefaultSpoolPath()
    int retryIntervalMs = 2000;                 ///< between tries to reach a database that is away
    int busyTimeoutMs = kSqliteBusyTimeoutMs;   ///< of each SQLite file
    int batchSize = 100;                        ///< records forwarded from the spool in one transaction
};

enum class ResultsState {
    Starting,    ///< the first connect has not been tried yet
    Writing,     ///< the database is reached; every record so far is committed or being forwarded
    Unavailable, ///< the database cannot be reached or refuses (error says why): records go to the spool
    Forwarding,  ///< the database is back and takes the spooled records, oldest first
};

/// Where the store is, as a person is told it.
struct ResultsStatus
{
    ResultsState state = ResultsState::Starting;
    QString location;          ///< the database, as shown (never with a password)
    QString spoolPath;
    qint64 written = 0;        ///< records the database committed since the store started
    qint64 spooled = 0;        ///< records in the spool waiting for this database
    qint64 heldInMemory = 0;   ///< records neither committed nor spooled (the spool failed too)
    qint64 spooledForOthers = 0; ///< records in the spool for another database (not forwarded here)
    qint64 unreadable = 0;     ///< spooled records for this database that cannot be read (they stay)
    ResultsError error;        ///< why the database is not written
    ResultsError spoolError;   ///< why the spool could not be used
    int retryIntervalMs = 0;

    friend bool operator==(const ResultsStatus &, const ResultsStatus &) = default;
};

/// The status line for a person, in language.
QString ResultsStatusText(const ResultsStatus &status, const Language &language);

/// What flush() found.
struct ResultsFlush
{
    bool settled = false; ///< every record submitted before the call was committed or spooled (or is held)
    ResultsStatus status; ///< spooled and heldInMemory say what did not reach the database
};

/// What a flush left behind, for the end of a run: empty when every record reached the database.
QString ResultsFlushText(const ResultsFlush &flush, const Language &language);

/// The results of a station: records are submitted from any thread and written by one writer thread
/// that owns the database connection. A record is reported written only once the database committed
/// it. While the database cannot be reached (or a write fails), records wait in a local SQLite spool
/// and the database is tried again every retryIntervalMs; when it is back, the spooled records are
/// forwarded in the order they came before any newer one. A record leaves the spool only after the
/// database committed it, and the database takes a record id once, so a record is never lost or
/// doubled, also across a crash. A spool left by an earlier run is forwarded when the store starts.
class ResultsStore : public QObject
{
    Q_OBJECT

public:
    explicit ResultsStore(ResultsLocation location, ResultsStoreOptions options = {}, QObject *parent = nullptr);
    /// Spools what is still queued and stops the writer (it does not wait for the database).
    ~ResultsStore() override;

    /// Queues record; thread-safe, never blocks on the database. A null id is replaced by a new one.
    void submit(const ResultRecord &record);
    /// Waits until every record submitted before it is committed or spooled, after one more try to
    /// reach the database when records wait in the spool. Thread-safe; not on the writer thread.
    ResultsFlush flush(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    /// The latest status; thread-safe.
    ResultsStatus status() const;

signals:
    /// The database committed record id.
    void recordWritten(const QUuid &id);
    /// Record id is in the spool: the database could not take it now.
    void recordSpooled(const QUuid &id);
    void statusChanged(const kw::ResultsStatus &status);

private:
    std::shared_ptr<ResultsStoreShared> m_shared;
    QThread m_thread;
    ResultsWriter *m_writer = nullptr;
};

} // namespace kw
