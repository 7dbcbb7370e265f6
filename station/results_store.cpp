/*
 * Runs the storing of results on two worker threads and reports on it. A record goes from keep()
 * to the keeper's thread while the caller waits; the keeper's kept signal then wakes the
 * forwarder, which does the waiting on the database. The store and its workers share one
 * ResultsStoreShared, whose mutex guards the status, the held records and the flush tickets.
 * Status changes come back through publish(), which drops repeats, and a timer adds the state no
 * worker can report itself, a call that hangs. The free functions turn states and records into
 * text.
 */
#include "results_store.h"

#include "results_forwarder.h"
#include "port_event.h"
#include "results_keeper.h"
#include "string_table.h"

#include <QDir>
#include <QMutexLocker>
#include <QTimer>

#include <atomic>

namespace kw {

namespace {

// Ids for Language::GetResText. The arguments at each use fill the text's numbered placeholders,
// so their order has to agree with the translated strings.
constexpr int kTextWritten = 5100;
constexpr int kTextKeptInSpool = 5101;
constexpr int kTextForwarding = 5102;
constexpr int kTextHeldInMemory = 5112;
constexpr int kTextRemainSpooled = 5113;
constexpr int kTextSpooledForOthers = 5115;
constexpr int kTextUnreadable = 5116;
constexpr int kTextStarting = 5118;
constexpr int kTextNotAnswering = 5151;
constexpr int kTextRefused = 5152;
constexpr int kTextLost = 5155;
constexpr int kTextRecovered = 5156;

} // namespace

QString ResultsStatusText(const ResultsStatus &status, const Language &language)
{
    QStringList parts;
    switch (status.state) {
    case ResultsState::Starting:
        parts << language.GetResText(kTextStarting).arg(status.location);
        break;
    case ResultsState::Writing:
        parts << language.GetResText(kTextWritten).arg(QString::number(status.written), status.location);
        break;
    case ResultsState::Unavailable:
        // The values go into one arg() call: with chained calls, a spool path containing %3 would
        // have the interval written into it. The interval is shown in seconds, 2500 ms as 2.5.
        parts << ResultsErrorText(status.error, language)
              << language.GetResText(kTextKeptInSpool)
                     .arg(QString::number(status.spooled), status.spoolPath, QString::number(status.retryIntervalMs / 1000.0));
        break;
    case ResultsState::Forwarding:
        parts << language.GetResText(kTextForwarding).arg(status.location, QString::number(status.spooled));
        break;
    case ResultsState::NotAnswering:
        parts << language.GetResText(kTextNotAnswering)
                     .arg(status.location, status.notAnsweringSince.toLocalTime().toString(QStringLiteral("HH:mm:ss")),
                          QString::number(status.spooled), status.spoolPath);
        break;
    case ResultsState::Refused:
        parts << ResultsErrorText(status.error, language)
              << language.GetResText(kTextRefused).arg(QString::number(status.spooled), status.spoolPath);
        break;
    }
    // From here on come problems that can exist beside any state, so they are added to its text
    // and do not replace it.
    if (status.heldInMemory > 0)
        parts << ResultsErrorText(status.spoolError, language)
              << language.GetResText(kTextHeldInMemory).arg(status.heldInMemory);
    if (status.unreadable > 0)
        parts << language.GetResText(kTextUnreadable).arg(QString::number(status.unreadable), status.spoolPath);
    if (status.spooledForOthers > 0)
        parts << language.GetResText(kTextSpooledForOthers).arg(QString::number(status.spooledForOthers), status.spoolPath);
    return parts.join(QLatin1Char(' '));
}

// settled is not looked at: a flush that ran out of time with nothing spooled or held also gives
// an empty text.
QString ResultsFlushText(const ResultsFlush &flush, const Language &language)
{
    QStringList parts;
    const ResultsStatus &status = flush.status;
    if (status.spooled > 0)
        parts << language.GetResText(kTextRemainSpooled).arg(QString::number(status.spooled), status.spoolPath, status.location);
    if (status.heldInMemory > 0)
        parts << ResultsErrorText(status.spoolError, language)
              << language.GetResText(kTextHeldInMemory).arg(status.heldInMemory);
    return parts.join(QLatin1Char(' '));
}

// Programs read these names, so changing one breaks them. Refused leaves the switch for the final
// return, which gives every path a value.
QString ResultsStateKey(ResultsState state)
{
    switch (state) {
    case ResultsState::Starting:
        return QStringLiteral("starting");
    case ResultsState::Writing:
        return QStringLiteral("writing");
    case ResultsState::Unavailable:
        return QStringLiteral("unavailable");
    case ResultsState::Forwarding:
        return QStringLiteral("forwarding");
    case ResultsState::NotAnswering:
        return QStringLiteral("not-answering");
    case ResultsState::Refused:
        break;
    }
    return QStringLiteral("refused");
}

// A record without a serial still counts: serials 23456 and none give the number 2 and the list
// "23456, ?".
QString LostRecordsText(const QList<ResultRecord> &records, const Language &language)
{
    if (records.isEmpty())
        return {};
    QStringList serials;
    for (const ResultRecord &record : records)
        serials << (record.unitSerial.isEmpty() ? QStringLiteral("?") : record.unitSerial);
    return language.GetResText(kTextLost).arg(QString::number(records.size()), serials.join(QStringLiteral(", ")));
}

QString RecoveredAttemptsText(const QList<ResultRecord> &records, const Language &language)
{
    if (records.isEmpty())
        return {};
    QStringList units;
    for (const ResultRecord &record : records) {
        units << QStringLiteral("%1 (%2)").arg(record.unitSerial.isEmpty() ? QStringLiteral("?") : record.unitSerial,
                                               UnitStepText(record.failedStep, language));
    }
    return language.GetResText(kTextRecovered).arg(QString::number(records.size()), units.join(QStringLiteral(", ")));
}

// A passing problem, such as a server that is away, comes back as no error, so an ok result does
// not prove that the database was reached.
ResultsError CheckResultsTarget(const ResultsLocation &location, int busyTimeoutMs)
{
    ResultsDatabase database(location, busyTimeoutMs);
    ResultsError error = database.open(ResultsDatabase::Purpose::Write);
    database.close();
    return IsPermanentResultsProblem(error) ? error : ResultsError{};
}

namespace {

std::atomic_int g_abandonedForwarders = 0;

} // namespace

int ResultsStore::abandonedForwarders()
{
    return g_abandonedForwarders.load();
}

ResultsStore::ResultsStore(ResultsLocation location, ResultsStoreOptions options, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<ResultsStoreShared>())
{
    if (options.spoolPath.isEmpty())
        options.spoolPath = DefaultSpoolPath();
    {
        ResultsStatus &status = m_shared->status;
        // shown() here and identity() below must be read before location is moved into the
        // forwarder.
        status.location = location.shown();
        status.spoolPath = QDir::toNativeSeparators(options.spoolPath);
        status.retryIntervalMs = options.retryIntervalMs;
        m_published = status; // the start itself is no change
    }
    m_keeperThread = new QThread;
    m_keeperThread->setObjectName(QStringLiteral("results keeper"));
    m_keeper = new ResultsKeeper(location.identity(), options.spoolPath, options, m_shared);
    m_keeper->moveToThread(m_keeperThread);
    // Has no parent because the destructor may leave this thread running: a child would be deleted
    // with the store, and deleting a running QThread ends the process.
    m_forwarderThread = new QThread;
    m_forwarderThread->setObjectName(QStringLiteral("results forwarder"));
    m_forwarder = new ResultsForwarder(std::move(location), options, m_shared);
    m_forwarder->moveToThread(m_forwarderThread);

    // started is emitted in the new thread itself, so start() runs there before the event loop
    // takes the first queued call.
    connect(m_keeperThread, &QThread::started, m_keeper, &ResultsKeeper::start);
    connect(m_forwarderThread, &QThread::started, m_forwarder, &ResultsForwarder::start);
    connect(m_keeper, &ResultsKeeper::kept, m_forwarder, &ResultsForwarder::wake);
    connect(m_keeper, &ResultsKeeper::statusChanged, this, &ResultsStore::publish, Qt::QueuedConnection);
    connect(m_forwarder, &ResultsForwarder::statusChanged, this, &ResultsStore::publish, Qt::QueuedConnection);
    connect(m_forwarder, &ResultsForwarder::recordWritten, this, &ResultsStore::recordWritten);
    // A call that does not return says nothing itself: the store looks at the clock.
    m_watch = new QTimer(this);
    m_watch->setInterval(500);
    connect(m_watch, &QTimer::timeout, this, &ResultsStore::publishStatus);
    m_watch->start();
    m_notAnsweringAfterMs = options.notAnsweringAfterMs;
    m_forwarderStopMs = options.forwarderStopMs;
    // The keeper first: the attempts it closes at its start are in the spool before the forwarder looks.
    m_keeperThread->start();
    // An empty call that returns only once start() has finished, because the event loop runs after
    // it. m_shared->recovered is complete by then.
    QMetaObject::invokeMethod(m_keeper, [] {}, Qt::BlockingQueuedConnection);
    {
        QMutexLocker lock(&m_shared->mutex);
        m_recovered = m_shared->recovered;
    }
    m_forwarderThread->start();
}

ResultsStore::~ResultsStore()
{
    m_watch->stop();
    // The keeper is ended first and waited for without a limit, so what it still has to do is
    // finished before the forwarder is told to stop.
    QMetaObject::invokeMethod(m_keeper, &ResultsKeeper::stop, Qt::BlockingQueuedConnection);
    m_keeperThread->quit();
    m_keeperThread->wait();
    delete m_keeper;
    delete m_keeperThread;

    // The forwarder may outlive the store, so its signals must no longer lead here.
    disconnect(m_forwarder, nullptr, this, nullptr);
    // The thread ends once its forwarder has stopped: after the database call it may be in now.
    ResultsForwarder *forwarder = m_forwarder;
    // The lambda holds the forwarder's pointer and not this, because it may run after the store is
    // gone.
    QMetaObject::invokeMethod(
        m_forwarder,
        [forwarder] {
            forwarder->stop();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (!m_forwarderThread->wait(QDeadlineTimer(m_forwarderStopMs))) {
        // Caught in a call that does not return (a frozen server): every record is in the spool, and
        // waiting here would hold the station's end for as long as the server sleeps. It is left behind,
        // and ends when the call does or with the process.
        ++g_abandonedForwarders;
        return;
    }
    // Reached only when the thread has ended, so nothing else can be using the forwarder.
    delete m_forwarder;
    delete m_forwarderThread;
}

ResultsError ResultsStore::keep(const ResultRecord &record)
{
    ResultRecord kept = record;
    if (kept.id.isNull())
        kept.id = QUuid::createUuid();
    ResultsError error;
    ResultsKeeper *keeper = m_keeper;
    // The lambda may take error and kept by reference because this call returns only after it has
    // run. For the same reason it must not be made on the keeper's own thread: it would wait for
    // itself.
    QMetaObject::invokeMethod(m_keeper, [&] { error = keeper->keep(kept); }, Qt::BlockingQueuedConnection);
    return error;
}

// Passes the id on as given, where keep() fills in a null one: the record that closes the attempt
// has to carry the same id.
ResultsError ResultsStore::beginAttempt(const ResultRecord &record)
{
    ResultsError error;
    ResultsKeeper *keeper = m_keeper;
    QMetaObject::invokeMethod(m_keeper, [&] { error = keeper->beginAttempt(record); }, Qt::BlockingQueuedConnection);
    return error;
}

ResultsFlush ResultsStore::flush(QDeadlineTimer deadline)
{
    quint64 ticket = 0;
    {
        // Tickets let several callers flush at once. If two hold 4 and 5 and settleDone becomes 5,
        // both are released, as it only has to reach a caller's own number.
        QMutexLocker lock(&m_shared->mutex);
        ticket = ++m_shared->settleAsked;
    }
    ResultsForwarder *forwarder = m_forwarder;
    QMetaObject::invokeMethod(m_forwarder, [forwarder, ticket] { forwarder->settle(ticket); }, Qt::QueuedConnection);
    bool settled = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        // Checked again after each wake-up, which may be meant for another ticket. wait() gives up
        // the mutex meanwhile, so the forwarder can report; false means that the deadline has
        // passed.
        while (m_shared->settleDone < ticket) {
            if (!m_shared->settled.wait(&m_shared->mutex, deadline))
                break;
        }
        settled = m_shared->settleDone >= ticket;
    }
    return {settled, status()};
}

// NotAnswering is laid over the copy only, so the state last stored shows again once busySince is
// cleared. With 3000 ms, a call begun at 12:00:00 counts as hanging from 12:00:03 on.
ResultsStatus ResultsStore::status() const
{
    QMutexLocker lock(&m_shared->mutex);
    ResultsStatus status = m_shared->status;
    const QDateTime since = m_shared->busySince;
    if (since.isValid() && since.msecsTo(QDateTime::currentDateTimeUtc()) >= m_notAnsweringAfterMs) {
        status.state = ResultsState::NotAnswering;
        status.notAnsweringSince = since;
    }
    return status;
}

QList<ResultRecord> ResultsStore::heldRecords() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->held;
}

// Needs no lock: the list is set once, in the constructor.
QList<ResultRecord> ResultsStore::recoveredAttempts() const
{
    return m_recovered;
}

void ResultsStore::publishStatus()
{
    // The forwarder says every other change itself; only a call that does not return needs the clock.
    const ResultsStatus now = status();
    // The second test lets the store leave NotAnswering even when the forwarder has no change of
    // its own to report.
    if (now.state == ResultsState::NotAnswering || m_published.state == ResultsState::NotAnswering)
        publish(now);
}

// m_published needs no lock: the workers' signals are queued to the store's thread, where the
// timer runs too.
void ResultsStore::publish(const ResultsStatus &now)
{
    // Before the forwarder's first try there is nothing to tell, unless a record could not be kept.
    if (now == m_published || (now.state == ResultsState::Starting && now.heldInMemory == 0 && now.spoolError.ok()))
        return;
    m_published = now;
    emit statusChanged(now);
}

} // namespace kw
