#include "results_store.h"

#include "results_writer.h"
#include "string_table.h"

#include <QMutexLocker>

namespace kw {

namespace {

constexpr int kTextWritten = 5100;
constexpr int kTextKeptInSpool = 5101;
constexpr int kTextForwarding = 5102;
constexpr int kTextHeldInMemory = 5112;
constexpr int kTextRemainSpooled = 5113;
constexpr int kTextSpooledForOthers = 5115;
constexpr int kTextUnreadable = 5116;
constexpr int kTextStarting = 5118;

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
        parts << ResultsErrorText(status.error, language)
              << language.GetResText(kTextKeptInSpool)
                     .arg(QString::number(status.spooled), status.spoolPath, QString::number(status.retryIntervalMs / 1000.0));
        break;
    case ResultsState::Forwarding:
        parts << language.GetResText(kTextForwarding).arg(status.location, QString::number(status.spooled));
        break;
    }
    if (status.heldInMemory > 0)
        parts << ResultsErrorText(status.spoolError, language)
              << language.GetResText(kTextHeldInMemory).arg(status.heldInMemory);
    if (status.unreadable > 0)
        parts << language.GetResText(kTextUnreadable).arg(QString::number(status.unreadable), status.spoolPath);
    if (status.spooledForOthers > 0)
        parts << language.GetResText(kTextSpooledForOthers).arg(QString::number(status.spooledForOthers), status.spoolPath);
    return parts.join(QLatin1Char(' '));
}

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

ResultsStore::ResultsStore(ResultsLocation location, ResultsStoreOptions options, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<ResultsStoreShared>())
{
    m_writer = new ResultsWriter(std::move(location), std::move(options), m_shared);
    m_writer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_writer, &ResultsWriter::start);
    connect(m_writer, &ResultsWriter::recordWritten, this, &ResultsStore::recordWritten);
    connect(m_writer, &ResultsWriter::recordSpooled, this, &ResultsStore::recordSpooled);
    connect(m_writer, &ResultsWriter::statusChanged, this, &ResultsStore::statusChanged);
    m_thread.setObjectName(QStringLiteral("results writer"));
    m_thread.start();
}

ResultsStore::~ResultsStore()
{
    QMetaObject::invokeMethod(m_writer, &ResultsWriter::stop, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_writer;
}

void ResultsStore::submit(const ResultRecord &record)
{
    bool post = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->queue << record;
        if (m_shared->queue.last().id.isNull())
            m_shared->queue.last().id = QUuid::createUuid();
        post = !m_shared->drainPosted;
        m_shared->drainPosted = true;
    }
    if (post)
        QMetaObject::invokeMethod(m_writer, &ResultsWriter::processQueue, Qt::QueuedConnection);
}

ResultsFlush ResultsStore::flush(QDeadlineTimer deadline)
{
    quint64 ticket = 0;
    {
        QMutexLocker lock(&m_shared->mutex);
        ticket = ++m_shared->settleAsked;
    }
    ResultsWriter *writer = m_writer;
    QMetaObject::invokeMethod(m_writer, [writer, ticket] { writer->settle(ticket); }, Qt::QueuedConnection);
    QMutexLocker lock(&m_shared->mutex);
    while (m_shared->settleDone < ticket) {
        if (!m_shared->settled.wait(&m_shared->mutex, deadline))
            break;
    }
    return {m_shared->settleDone >= ticket, m_shared->status};
}

ResultsStatus ResultsStore::status() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->status;
}

} // namespace kw
