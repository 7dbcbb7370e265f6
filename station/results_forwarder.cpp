#include "results_forwarder.h"

#include <QDir>
#include <QMutexLocker>
#include <QTimer>

namespace kw {

ResultsForwarder::ResultsForwarder(ResultsLocation location, ResultsStoreOptions options, std::shared_ptr<ResultsStoreShared> shared)
    : m_location(std::move(location)), m_target(m_location.identity()), m_options(std::move(options)), m_shared(std::move(shared))
{
}

ResultsForwarder::~ResultsForwarder() = default;

void ResultsForwarder::start()
{
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(m_options.retryIntervalMs);
    connect(m_retry, &QTimer::timeout, this, &ResultsForwarder::retry);

    // The keeper writes the spool beside it: the spool's own wait, not the database's.
    m_spool = std::make_unique<ResultsSpool>(m_options.spoolPath);
    if (const ResultsError error = m_spool->open()) {
        m_error = error;
        m_state = ResultsState::Unavailable;
    }
    m_database = std::make_unique<ResultsDatabase>(m_location, m_options.busyTimeoutMs);
    refreshSpoolCounts();
    {
        // Records of an earlier run are a backlog to announce; this run's first ones only pass through.
        QMutexLocker lock(&m_shared->mutex);
        m_backlog = m_spooled > m_shared->keptThisRun;
    }
    if (reachDatabase())
        forwardSpool();
    publish();
}

void ResultsForwarder::busy(bool inCall)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->busySince = inCall ? QDateTime::currentDateTimeUtc() : QDateTime();
}

bool ResultsForwarder::reachDatabase()
{
    if (m_database->isOpen())
        return true;
    busy(true);
    const ResultsError error = m_database->open(ResultsDatabase::Purpose::Write);
    busy(false);
    if (error) {
        becomeUnavailable(error);
        return false;
    }
    m_retry->stop();
    m_error = {};
    m_state = ResultsState::Writing;
    return true;
}

void ResultsForwarder::becomeUnavailable(const ResultsError &error)
{
    m_database->close();
    m_backlog = true;
    // A target that can never take records (a permission taken away) is said as such: the station
    // stops taking units. The spool keeps what came, and the retries go on.
    m_state = IsPermanentResultsProblem(error) ? ResultsState::Refused : ResultsState::Unavailable;
    m_error = error;
    if (!m_retry->isActive())
        m_retry->start();
}

bool ResultsForwarder::writeToDatabase(const QList<ResultRecord> &records)
{
    qint64 taken = 0;
    busy(true);
    ResultsError error = m_database->insert(records, &taken);
    busy(false);
    if (!error) {
        m_written += taken;
        return true;
    }
    if (!IsPermanentResultsProblem(error)) {
        // A server that restarted since the last write: the old connection is dead, a new one works.
        m_database->close();
        if (!reachDatabase())
            return false;
        busy(true);
        error = m_database->insert(records, &taken);
        busy(false);
        if (!error) {
            m_written += taken;
            return true;
        }
    }
    becomeUnavailable(error);
    return false;
}

bool ResultsForwarder::forwardSpool()
{
    if (!m_spool->isOpen()) {
        // It could not be opened at the start (no room, no folder yet): the keeper may have made it since.
        if (m_spool->open())
            return true;
        refreshSpoolCounts();
    }
    if (m_spooled <= 0)
        return true;
    // Records that only pass through the spool on their way are no backlog to be announced.
    if (m_backlog) {
        m_state = ResultsState::Forwarding;
        publish();
    }
    qint64 after = 0;
    qint64 unreadable = 0;
    bool reached = true;
    while (true) {
        const SpoolBatch batch = m_spool->next(m_target, after, m_options.batchSize);
        if (batch.error || batch.lastSeq == after)
            break;
        after = batch.lastSeq;
        unreadable += batch.unreadable;
        if (batch.records.isEmpty())
            continue;
        QList<ResultRecord> records;
        QList<qint64> seqs;
        for (const SpooledRecord &spooled : batch.records) {
            records << spooled.record;
            seqs << spooled.seq;
        }
        if (!writeToDatabase(records)) {
            reached = false;
            break;
        }
        // Committed: a failure to take them out only means they are forwarded again, and the
        // database ignores an id it holds.
        m_spool->remove(seqs);
        for (const ResultRecord &record : std::as_const(records))
            emit recordWritten(record.id);
        refreshSpoolCounts();
        if (m_backlog)
            publish();
    }
    if (reached) {
        m_unreadable = unreadable;
        m_state = ResultsState::Writing;
        m_backlog = false;
    }
    refreshSpoolCounts();
    return reached;
}

void ResultsForwarder::wake()
{
    if (!m_spool)
        return; // not started yet: start() forwards what is there
    refreshSpoolCounts();
    if (m_database->isOpen())
        forwardSpool();
    else if (!m_retry->isActive())
        retry();
    publish();
}

void ResultsForwarder::retry()
{
    if (reachDatabase())
        forwardSpool();
    publish();
}

void ResultsForwarder::settle(quint64 ticket)
{
    if (m_spool) {
        refreshSpoolCounts();
        if (m_database->isOpen())
            forwardSpool();
        else if (m_spooled > 0)
            retry();
        publish();
    }
    QMutexLocker lock(&m_shared->mutex);
    m_shared->settleDone = std::max(m_shared->settleDone, ticket);
    m_shared->settled.wakeAll();
}

void ResultsForwarder::stop()
{
    if (m_spool) {
        m_retry->stop();
        m_database->close();
        m_spool->close();
    }
    QMutexLocker lock(&m_shared->mutex);
    m_shared->settled.wakeAll();
}

void ResultsForwarder::refreshSpoolCounts()
{
    if (!m_spool || !m_spool->isOpen())
        return;
    // Unreadable records stay in the file but wait for nothing: they are counted apart.
    if (const qint64 count = m_spool->count(m_target); count >= 0)
        m_spooled = std::max<qint64>(0, count - m_unreadable);
    if (const qint64 others = m_spool->countOthers(m_target); others >= 0)
        m_spooledForOthers = others;
}

void ResultsForwarder::publish()
{
    ResultsStatus snapshot;
    {
        QMutexLocker lock(&m_shared->mutex);
        ResultsStatus &status = m_shared->status;
        status.state = m_state;
        status.written = m_written;
        status.spooled = m_spooled;
        status.spooledForOthers = m_spooledForOthers;
        status.unreadable = m_unreadable;
        status.error = m_error;
        snapshot = status;
    }
    emit statusChanged(snapshot);
}

} // namespace kw
