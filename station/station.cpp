#include "station.h"

#include "login_word.h"
#include "port_worker.h"
#include "results_store.h"

#include <QThread>

namespace kw {

Station::Station(StationSetup setup, std::shared_ptr<const LockedProfile> profile, const QByteArray &loginWord,
                 ResultsStore *store, ChannelFactory channelFactory, QObject *parent)
    : QObject(parent), m_setup(std::move(setup)), m_profile(std::move(profile)),
      m_loginWord(loginWord.constData(), loginWord.size()), m_store(store), m_channelFactory(std::move(channelFactory))
{
    qRegisterMetaType<kw::PortEvent>();
    if (m_store) {
        connect(m_store, &ResultsStore::statusChanged, this, [this](const ResultsStatus &status) {
            // A permission taken away while running: the spool keeps what comes, but no new unit starts.
            if (status.state == ResultsState::Refused && running() && !m_stopping) {
                m_recordsFailed = true;
                stop();
            }
        });
    }
}

Station::~Station()
{
    abort();
    // Each thread ends when its worker's run() returns. A quit() from here while a unit is still in its
    // cycle would end every wait of its link at once, and the unit would crawl through its rows.
    for (const Port &port : std::as_const(m_ports)) {
        port.thread->wait();
        delete port.worker;
        delete port.thread;
    }
    WipeSecret(m_loginWord);
}

void Station::start(const QStringList &ports)
{
    m_stopping = false;
    for (const QString &name : ports) {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("port ") + name);
        // A copy of the word per port: each wipes its own.
        auto *worker = new PortWorker(name, m_setup, m_profile, QByteArray(m_loginWord.constData(), m_loginWord.size()),
                                      m_store, m_channelFactory);
        worker->moveToThread(thread);
        connect(worker, &PortWorker::portEvent, this, &Station::onEvent);
        connect(worker, &PortWorker::finished, this, &Station::onWorkerFinished);
        connect(worker, &PortWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
        connect(thread, &QThread::started, worker, &PortWorker::run);
        m_ports.append({thread, worker});
        m_portTotals.insert(name, {});
        ++m_running;
        thread->start();
    }
}

void Station::stop()
{
    m_stopping = true;
    for (const Port &port : std::as_const(m_ports))
        port.worker->requestStop();
}

void Station::abort()
{
    m_stopping = true;
    for (const Port &port : std::as_const(m_ports))
        port.worker->requestAbort();
}

void Station::onEvent(const PortEvent &event)
{
    if (event.state == PortState::NotRecorded) {
        // No record, no unit: no port starts another one.
        m_recordsFailed = true;
        if (!m_stopping)
            stop();
    }
    if (event.endsUnit()) {
        StationTotals &port = m_portTotals[event.port];
        m_totals.add(event.record->result);
        port.add(event.record->result);
    }
    emit portEvent(event);
}

void Station::onWorkerFinished()
{
    if (--m_running == 0)
        emit finished();
}

} // namespace kw
