#pragma once

#include "results_database.h"
#include "results_spool.h"
#include "results_store.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QWaitCondition>

#include <memory>

class QTimer;

namespace kw {

/// What ResultsStore and its writer share across the two threads; the mutex guards all of it.
struct ResultsStoreShared
{
    mutable QMutex mutex;
    QWaitCondition settled;
    QList<ResultRecord> queue; ///< submitted, not yet taken by the writer
    bool drainPosted = false;
    quint64 settleAsked = 0;
    quint64 settleDone = 0;
    ResultsStatus status;
};

/// The writer of a ResultsStore. It lives on the store's thread and owns the database connection
/// and the spool connection there; every slot runs on that thread.
class ResultsWriter : public QObject
{
    Q_OBJECT

public:
    ResultsWriter(ResultsLocation location, ResultsStoreOptions options, std::shared_ptr<ResultsStoreShared> shared);
    ~ResultsWriter() override;

    /// Opens the spool, reaches for the database and forwards what an earlier run left spooled.
    void start();
    /// Takes the queued records: into the spool, then on to the database when it is reached.
    void processQueue();
    /// processQueue, one more try when records wait, then marks ticket done.
    void settle(quint64 ticket);
    /// processQueue without reaching for the database again, then closes both connections.
    void stop();

signals:
    void recordWritten(const QUuid &id);
    void recordSpooled(const QUuid &id);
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

    ResultsLocation m_location;
    QString m_target;
    ResultsStoreOptions m_options;
    std::shared_ptr<ResultsStoreShared> m_shared;
    std::unique_ptr<ResultsDatabase> m_database;
    std::unique_ptr<ResultsSpool> m_spool;
    QTimer *m_retry = nullptr;
    QList<ResultRecord> m_held; ///< taken from the queue but in no file yet (the spool failed)
    QSet<QUuid> m_writtenNow;   ///< written during the running processQueue
    bool m_backlog = false;     ///< the spool holds records that waited for the database
    ResultsStatus m_status;
};

} // namespace kw
