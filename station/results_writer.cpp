/*
 * Takes result records to the spool and on to the results database, all in one object. Records
 * arrive in the shared queue; processQueue() moves them to m_held, then into the spool, and
 * forwardSpool() brings them to the database in batches. start() has to run first, as it makes the
 * timer, the spool and the database. m_status is the object's own working copy, which publish()
 * hands to other threads under the mutex.
 */
#include "results_writer.h"

#include <QDir>
#include <QMutexLocker>
#include <QTimer>

namespace kw {

ResultsWriter::ResultsWriter(ResultsLocation location, ResultsStoreOptions options, std::shared_ptr<ResultsStoreShared> shared)
    : m_location(std::move(location)), m_target(m_location.shown()), m_options(std::move(options)), m_shared(std::move(shared))
{
    if (m_options.spoolPath.isEmpty())
        m_options.spoolPath = DefaultSpoolPath();
    m_status.location = m_target;
    m_status.spoolPath = QDir::toNativeSeparators(m_options.spoolPath);
    m_status.retryIntervalMs = m_options.retryIntervalMs;
    QMutexLocker lock(&m_shared->mutex);
    m_shared->status = m_status;
}

ResultsWriter::~ResultsWriter() = default;

void ResultsWriter::start()
{
    // Timer, spool and database are made here and not in the constructor, so that they belong to
    // the thread start() runs on.
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(m_options.retryIntervalMs);
    connect(m_retry, &QTimer::timeout, this, &ResultsWriter::retry);

    m_spool = std::make_unique<ResultsSpool>(m_options.spoolPath, m_options.busyTimeoutMs);
    m_status.spoolError = m_spool->open();
    m_database = std::make_unique<ResultsDatabase>(m_location, m_options.busyTimeoutMs);
    refreshSpoolCounts();
    m_backlog = m_status.spooled > 0; // left by an earlier run
    if (reachDatabase())
        forwardSpool();
    processQueue();
}

// An open connection is taken at its word; a dead one shows only at the next insert, which
// writeToDatabase() deals with. On a failure the retry timer is already set when this returns.
bool ResultsWriter::reachDatabase()
{
    if (m_database->isOpen())
        return true;
    if (const ResultsError error = m_database->open(ResultsDatabase::Purpose::Write)) {
        becomeUnavailable(error);
        return false;
    }
    m_retry->stop();
    m_status.error = {};
    m_status.state = ResultsState::Writing;
    return true;
}

// m_backlog makes the later catch-up announce itself as Forwarding. A running timer is left alone,
// so repeated failures do not push the next try back.
void ResultsWriter::becomeUnavailable(const ResultsError &error)
{
    m_database->close();
    m_backlog = true;
    m_status.state = ResultsState::Unavailable;
    m_status.error = error;
    if (!m_retry->isActive())
        m_retry->start();
}

bool ResultsWriter::writeToDatabase(const QList<ResultRecord> &records)
{
    if (!m_database->insert(records))
        return true;
    // A server that restarted since the last write: the old connection is dead, a new one works.
    m_database->close();
    if (!reachDatabase())
        return false;
    // The whole batch is sent again. If the first try was committed and only its answer was lost,
    // the database ignores the ids it holds.
    if (const ResultsError error = m_database->insert(records)) {
        becomeUnavailable(error);
        return false;
    }
    return true;
}

bool ResultsWriter::forwardSpool()
{
    if (!m_spool->isOpen() || m_status.spooled <= 0)
        return true;
    // Records that only pass through the spool on their way are no backlog to be announced.
    if (m_backlog) {
        m_status.state = ResultsState::Forwarding;
        publish();
    }
    // With 250 readable rows and a batch size of 100, the passes take 100, 100 and 50, and a
    // fourth finds lastSeq unchanged and ends the loop.
    qint64 after = 0;
    qint64 unreadable = 0;
    bool reached = true;
    while (true) {
        const SpoolBatch batch = m_spool->next(m_target, after, m_options.batchSize);
        if (batch.error) {
            m_status.spoolError = batch.error;
            break;
        }
        if (batch.lastSeq == after)
            break;
        after = batch.lastSeq;
        unreadable += batch.unreadable;
        // A batch of nothing but unreadable rows is not the end: readable ones may follow.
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
        if (const ResultsError error = m_spool->remove(seqs))
            m_status.spoolError = error;
        m_status.written += records.size();
        for (const ResultRecord &record : std::as_const(records)) {
            m_writtenNow.insert(record.id);
            emit recordWritten(record.id);
        }
        refreshSpoolCounts();
        if (m_backlog)
            publish();
    }
    if (reached) {
        m_status.unreadable = unreadable;
        m_status.state = ResultsState::Writing;
        m_backlog = false;
    }
    refreshSpoolCounts();
    return reached;
}

void ResultsWriter::processQueue()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        // New records go behind those an earlier failure left in m_held, which keeps their order.
        // Queue and flag change under one lock, so a record queued later finds drainPosted down.
        m_held += m_shared->queue;
        m_shared->queue.clear();
        m_shared->drainPosted = false;
    }
    if (!m_spool)
        return; // not started yet: start() takes the queue
    m_writtenNow.clear();
    QList<QUuid> spooledNow;
    if (!m_held.isEmpty()) {
        if (!m_spool->isOpen())
            m_status.spoolError = m_spool->open();
        if (m_spool->isOpen()) {
            // The append is one transaction, so on an error none of m_held is in the spool and all
            // of it stays for the next try.
            if (const ResultsError error = m_spool->append(m_target, m_held)) {
                m_status.spoolError = error;
            } else {
                m_status.spoolError = {};
                for (const ResultRecord &record : m_held)
                    spooledNow << record.id;
                m_held.clear();
                refreshSpoolCounts();
            }
        }
    }
    if (m_database->isOpen()) {
        // Records no spool would take go straight on, after those that wait in the spool.
        if (forwardSpool() && !m_held.isEmpty() && writeToDatabase(m_held)) {
            m_status.written += m_held.size();
            for (const ResultRecord &record : std::as_const(m_held)) {
                m_writtenNow.insert(record.id);
                emit recordWritten(record.id);
            }
            m_held.clear();
        }
    }
    // Only records that stopped at the spool are told as spooled; those forwarded in this pass
    // were already told as written.
    for (const QUuid &id : std::as_const(spooledNow)) {
        if (!m_writtenNow.contains(id))
            emit recordSpooled(id);
    }
    m_status.heldInMemory = m_held.size();
    publish();
}

// processQueue() runs even when the database is still away, so a spool that failed earlier gets
// another try too.
void ResultsWriter::retry()
{
    if (reachDatabase())
        forwardSpool();
    processQueue();
}

void ResultsWriter::settle(quint64 ticket)
{
    processQueue();
    if (!m_database->isOpen() && (m_status.spooled > 0 || !m_held.isEmpty()))
        retry();
    QMutexLocker lock(&m_shared->mutex);
    // The maximum keeps settleDone from going back: after ticket 5, a late 4 leaves it at 5.
    m_shared->settleDone = std::max(m_shared->settleDone, ticket);
    m_shared->settled.wakeAll();
}

void ResultsWriter::stop()
{
    if (m_spool) {
        m_retry->stop();
        // Comes before the closing, so that what is still queued gets its try at the spool and the
        // database.
        processQueue();
        m_database->close();
        m_spool->close();
    }
    QMutexLocker lock(&m_shared->mutex);
    m_shared->settled.wakeAll();
}

void ResultsWriter::refreshSpoolCounts()
{
    if (!m_spool->isOpen())
        return;
    // Unreadable records stay in the file but wait for nothing: they are counted apart.
    if (const qint64 count = m_spool->count(m_target); count >= 0)
        m_status.spooled = std::max<qint64>(0, count - m_status.unreadable);
    if (const qint64 others = m_spool->countOthers(m_target); others >= 0)
        m_status.spooledForOthers = others;
}

void ResultsWriter::publish()
{
    bool changed = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        changed = !(m_shared->status == m_status);
        m_shared->status = m_status;
    }
    // Emitted after the lock is released, so a directly connected slot can take the same mutex.
    if (changed)
        emit statusChanged(m_status);
}

} // namespace kw
