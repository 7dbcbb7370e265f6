#pragma once

#include "results_database.h"
#include "results_spool.h"
#include "results_store.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <memory>

class QTimer;

namespace kw {

/// What ResultsStore, its keeper and its forwarder share across their threads; the mutex guards all of it.
struct ResultsStoreShared
{
    mutable QMutex mutex;
    QWaitCondition settled;
    quint64 settleAsked = 0;
    quint64 settleDone = 0;
    ResultsStatus status;
    /// When the forwarder's running database call began; invalid while it is in none.
    QDateTime busySince;
    QList<ResultRecord> held;      ///< the keeper's records kept nowhere yet
    qint64 keptThisRun = 0;        ///< records the keeper put into the spool since the store started
    QList<ResultRecord> recovered; ///< the attempts the keeper's start closed as interrupted
};

/// The forwarder of a ResultsStore: it lives on a thread of its own, owns the database connection
/// there and a connection to the spool, and brings the spooled records to the database in their
/// order. It is the only part of the store that waits on the database; nothing waits on it.
class ResultsForwarder : public QObject
{
    Q_OBJECT

public:
    ResultsForwarder(ResultsLocation location, ResultsStoreOptions options, std::shared_ptr<ResultsStoreShared> shared);
    ~ResultsForwarder() override;

    /// Reaches for the database and forwards what waits in the spool (an earlier run's records too).
    void start();
    /// New records are in the spool: forwarded now when the database is reached.
    void wake();
    /// One more try when records wait, then marks ticket done.
    void settle(quint64 ticket);
    /// Closes both connections.
    void stop();

signals:
    void recordWritten(const QUuid &id);
    /// The status as it was when it changed (the store passes each one on, none skipped).
    void statusChanged(const kw::ResultsStatus &status);

private:
    bool reachDatabase();
    void becomeUnavailable(const ResultsError &error);
    /// Inserts records; after a failure it reconnects once and tries again (a restarted server).
    bool writeToDatabase(const QList<ResultRecord> &records);
    /// Forwards the spool's records for this database in their order; false when the database
    /// failed on the way (the rest stays spooled).
    bool forwardSpool();
    void retry();
    void refreshSpoolCounts();
    void publish();
    /// Marks the start and end of a call that waits on the database.
    void busy(bool inCall);

    ResultsLocation m_location;
    QString m_target;
    ResultsStoreOptions m_options;
    std::shared_ptr<ResultsStoreShared> m_shared;
    std::unique_ptr<ResultsDatabase> m_database;
    std::unique_ptr<ResultsSpool> m_spool;
    QTimer *m_retry = nullptr;
    bool m_backlog = false;     ///< the spool holds records that waited for the database
    ResultsState m_state = ResultsState::Starting;
    qint64 m_written = 0;
    qint64 m_spooled = 0;
    qint64 m_spooledForOthers = 0;
    qint64 m_unreadable = 0;
    ResultsError m_error;
};

} // namespace kw
