#include "results_keeper.h"

#include "results_forwarder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QTimer>

namespace kw {

namespace {

/// The step names of an open attempt after which the charger may hold rows of both profiles.
bool mayHoldMixed(const QString &step)
{
    return step == QLatin1String("send") || step == QLatin1String("read-back") || step == QLatin1String("repair");
}

/// An attempt a run left open, closed with what was known.
ResultRecord interrupted(const ResultRecord &attempt)
{
    ResultRecord record = attempt;
    record.result = UnitResult::Interrupted;
    record.end = {};
    record.errorCode = QStringLiteral("interrupted");
    record.errorText = QStringLiteral("the station ended during this step (killed, powered off or crashed)");
    record.failureClass = FailureClass::Station;
    record.mixedProfile = mayHoldMixed(record.failedStep);
    return record;
}

} // namespace

ResultsKeeper::ResultsKeeper(QString target, QString spoolPath, ResultsStoreOptions options, std::shared_ptr<ResultsStoreShared> shared)
    : m_target(std::move(target)), m_spoolPath(std::move(spoolPath)), m_options(std::move(options)), m_shared(std::move(shared)),
      m_run(QUuid::createUuid().toString(QUuid::Id128))
{
}

ResultsKeeper::~ResultsKeeper() = default;

QString ResultsKeeper::runLockPath(const QString &run) const
{
    return m_spoolPath + QStringLiteral(".run-") + run + QStringLiteral(".lock");
}

void ResultsKeeper::start()
{
    m_retry = new QTimer(this);
    m_retry->setInterval(m_options.retryIntervalMs);
    connect(m_retry, &QTimer::timeout, this, &ResultsKeeper::retryHeld);
    // The forwarder takes records out beside it: the spool's own wait, not the database's.
    m_spool = std::make_unique<ResultsSpool>(m_spoolPath);
    m_spoolError = m_spool->open();
    if (!m_spoolError) {
        // While this lock is held, the attempts of this run are in progress; a run that ended without a
        // word leaves a lock that the next start finds stale.
        m_runLock = std::make_unique<QLockFile>(runLockPath(m_run));
        m_runLock->setStaleLockTime(0);
        m_runLock->tryLock(0);
        recoverInterrupted();
    }
    publish();
}

void ResultsKeeper::recoverInterrupted()
{
    QSet<QString> dead;
    QSet<QString> alive{m_run};
    const QFileInfo spool(m_spoolPath);
    // Runs that ended without a word, whether or not they left an attempt: their locks go too.
    const QStringList locks = QDir(spool.absolutePath()).entryList({spool.fileName() + QStringLiteral(".run-*.lock")}, QDir::Files);
    QStringList runs;
    for (const QString &name : locks)
        runs << name.mid(spool.fileName().size() + 5).chopped(5);
    const QList<OpenAttempt> attempts = m_spool->openAttempts();
    for (const OpenAttempt &attempt : attempts)
        runs << attempt.run;
    for (const QString &run : std::as_const(runs)) {
        if (alive.contains(run) || dead.contains(run))
            continue;
        QLockFile lock(runLockPath(run));
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock(); // and the file is gone
            dead.insert(run);
        } else {
            alive.insert(run);
        }
    }
    QHash<QString, QList<ResultRecord>> closed;
    for (const OpenAttempt &attempt : attempts) {
        if (dead.contains(attempt.run))
            closed[attempt.target] << interrupted(attempt.record);
    }
    for (auto it = closed.cbegin(); it != closed.cend(); ++it) {
        if (const ResultsError error = m_spool->append(it.key(), it.value())) {
            m_spoolError = error;
            continue;
        }
        m_recovered += it.value();
    }
    if (!closed.isEmpty())
        emit kept();
}

ResultsError ResultsKeeper::openSpool()
{
    if (m_spool->isOpen())
        return {};
    return m_spool->open();
}

ResultsError ResultsKeeper::keep(const ResultRecord &record)
{
    // Records held from before go first: the order they came in is kept.
    m_held << record;
    ResultsError error = openSpool();
    if (!error)
        error = m_spool->append(m_target, m_held);
    if (error) {
        m_spoolError = error;
        if (!m_retry->isActive())
            m_retry->start();
    } else {
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->keptThisRun += m_held.size();
        }
        m_spoolError = {};
        m_held.clear();
        m_retry->stop();
        emit kept();
    }
    publish();
    return error;
}

ResultsError ResultsKeeper::beginAttempt(const ResultRecord &record)
{
    ResultsError error = openSpool();
    if (!error)
        error = m_spool->beginAttempt(m_target, m_run, record);
    if (error) {
        m_spoolError = error;
        publish();
    }
    return error;
}

void ResultsKeeper::retryHeld()
{
    if (m_held.isEmpty()) {
        m_retry->stop();
        return;
    }
    if (!openSpool() && !m_spool->append(m_target, m_held)) {
        m_spoolError = {};
        m_held.clear();
        m_retry->stop();
        emit kept();
    }
    publish();
}

void ResultsKeeper::stop()
{
    if (!m_spool)
        return;
    m_retry->stop();
    if (!m_held.isEmpty() && !openSpool() && !m_spool->append(m_target, m_held)) {
        m_held.clear();
        m_spoolError = {};
    }
    publish();
    m_spool->close();
    m_runLock.reset(); // unlocked: this run ended with every attempt closed or held
}

void ResultsKeeper::publish()
{
    // What waits is said even while the forwarder is caught in a call that does not return.
    const qint64 waiting = m_spool && m_spool->isOpen() ? m_spool->count(m_target) : -1;
    ResultsStatus snapshot;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->status.heldInMemory = m_held.size();
        if (waiting >= 0)
            m_shared->status.spooled = waiting;
        m_shared->status.spoolError = m_spoolError;
        m_shared->recovered = m_recovered;
        m_shared->held = m_held;
        snapshot = m_shared->status;
    }
    emit statusChanged(snapshot);
}

} // namespace kw
