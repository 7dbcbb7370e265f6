#pragma once

#include "locked_profile.h"
#include "port_event.h"
#include "station_setup.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class QThread;

namespace kw {

class PortWorker;
class ResultsStore;

/// Units that ended, by result.
struct StationTotals
{
    int passed = 0;
    int failed = 0;
    int aborted = 0;

    int total() const { return passed + failed + aborted; }
    /// Counts one unit that ended with result.
    void add(UnitResult result)
    {
        switch (result) {
        case UnitResult::Pass:
            ++passed;
            break;
        case UnitResult::Fail:
            ++failed;
            break;
        case UnitResult::Aborted:
        case UnitResult::Interrupted:
            ++aborted;
            break;
        }
    }
};

/// A production station: one worker per port, each on its own thread with its own link, so no port
/// ever waits for another. They share the locked profile and the results store; what they report
/// arrives here as portEvent() on the station's thread.
class Station : public QObject
{
    Q_OBJECT

public:
    /// loginWord is copied to each port and wiped with it. store: where each unit's record goes (may be
    /// null: no records, for tests of the ports alone).
    Station(StationSetup setup, std::shared_ptr<const LockedProfile> profile, const QByteArray &loginWord,
            ResultsStore *store, ChannelFactory channelFactory = {}, QObject *parent = nullptr);
    /// Aborts what still runs and waits for every port.
    ~Station() override;

    /// Starts one worker per port.
    void start(const QStringList &ports);
    /// Takes no new unit; units in their cycle are finished. finished() follows once every port ended.
    void stop();
    /// As stop(), and the units in their cycle end too, each with a record that says so.
    void abort();
    bool running() const { return m_running > 0; }
    bool stopping() const { return m_stopping; }

    StationTotals totals() const { return m_totals; }
    StationTotals totalsOf(const QString &port) const { return m_portTotals.value(port); }
    const StationSetup &setup() const { return m_setup; }
    const LockedProfile &profile() const { return *m_profile; }

    /// A unit's record could not be kept (a port said NotRecorded), or the results database refuses
    /// records for good: the station takes no new units.
    bool recordsFailed() const { return m_recordsFailed; }

signals:
    void portEvent(const kw::PortEvent &event);
    /// Every port's worker has ended.
    void finished();

private:
    void onEvent(const PortEvent &event);
    void onWorkerFinished();

    StationSetup m_setup;
    std::shared_ptr<const LockedProfile> m_profile;
    QByteArray m_loginWord;
    ResultsStore *m_store;
    ChannelFactory m_channelFactory;
    struct Port
    {
        QThread *thread;
        PortWorker *worker;
    };
    QList<Port> m_ports;
    int m_running = 0;
    bool m_stopping = false;
    bool m_recordsFailed = false;
    StationTotals m_totals;
    QHash<QString, StationTotals> m_portTotals;
};

} // namespace kw
