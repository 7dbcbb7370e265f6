#pragma once

#include "login_word.h"
#include "results_store.h"
#include "station.h"
#include "station_file.h"

#include <QHash>
#include <QList>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kw {

class Language;
class StationTile;

/// What the station window gets from outside: the login word, the operator, and for tests the ports'
/// in-process chargers, the spool and short waits.
struct StationWindowServices
{
    /// The login word for every port (a word file, the secret store or a prompt). Without one the
    /// station does not start.
    std::function<LoginWordOutcome()> loginWord;
    /// Asks who operates the station, remembered given; nullopt when the person cancelled.
    std::function<std::optional<QString>(const QString &remembered)> askOperator;
    ChannelFactory channelFactory;
    ResultsStoreOptions storeOptions;
    std::optional<LinkTiming> timing;
    int probeIntervalMs = 1000;
    int unavailableRetryMs = 3000;
};

/// The face of a production station for the operator at the line. It shows the engineer's set-up read
/// only (the station file changes it, not the window), one large tile per port, the totals overall and
/// per port, and the last units. The ports run the station core on their own threads: nothing that
/// happens to a port, a unit or the results database opens a box; it shows in the tile and the status
/// line while the other ports go on.
class StationWindow : public QMainWindow
{
    Q_OBJECT

public:
    /// The units the table keeps, newest first.
    static constexpr int kTableUnits = 50;

    StationWindow(StationFile file, const Language &lang, StationWindowServices services, QWidget *parent = nullptr);
    /// Aborts what still runs and waits for the ports.
    ~StationWindow() override;

    /// Locks the profile, asks for the operator (askOperator false: the remembered one, when there is
    /// one) and the login word, and starts every port. False, with problemText() saying why, when the
    /// station does not start.
    bool start(bool askOperator = true);
    /// No new units; the units in their cycle are finished.
    void stop();
    bool running() const;
    /// Replaces the services (the desktop's dialogs take the window as their parent); before a start.
    void setServices(StationWindowServices services) { m_services = std::move(services); }

    const StationFile &stationFile() const { return m_file; }
    /// The station of the current or last run; null before the first start.
    Station *station() const { return m_station.get(); }
    /// Where the units' records go; null before the first start.
    ResultsStore *resultsStore() const { return m_store.get(); }
    StationTile *tile(const QString &device) const { return m_tiles.value(device); }
    QString operatorName() const { return m_operator; }
    /// Why the last start was refused; empty once a start worked.
    QString problemText() const;
    /// The units in the table, newest first.
    const QList<ResultRecord> &units() const { return m_units; }
    StationTotals totals() const { return m_totals; }
    StationTotals totalsOf(const QString &device) const { return m_portTotals.value(device); }

signals:
    /// Every port of the run has ended.
    void stationFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeSettings();
    QWidget *makeTable();
    void refuse(const QString &text);
    /// Asks for the operator when asked to or when none is remembered, and remembers the name given;
    /// false, with the refusal shown, when none is given.
    bool takeOperator(bool askOperator);
    /// Opens the store of the station file's results location, with the attempts an earlier run left
    /// unfinished. Why the station does not start when the location can never take records; nothing
    /// once the store is open.
    std::optional<QString> openStore();
    /// What every port of a run is given: the station file's set-up, the operator and the timing.
    StationSetup stationSetup() const;
    void onEvent(const PortEvent &event);
    void onFinished();
    void onResults(const ResultsStatus &status);
    void addUnit(const ResultRecord &record);
    void fillTable();
    void updateButtons();
    void updateTotals();

    StationFile m_file;
    const Language &m_lang;
    StationWindowServices m_services;
    QString m_operator;
    std::unique_ptr<ResultsStore> m_store;
    std::unique_ptr<Station> m_station;
    QHash<QString, StationTile *> m_tiles;
    QList<ResultRecord> m_units;
    StationTotals m_totals;
    QHash<QString, StationTotals> m_portTotals;
    QLabel *m_profileLabel = nullptr;
    QLabel *m_operatorLabel = nullptr;
    QLabel *m_totalsLabel = nullptr;
    QLabel *m_problem = nullptr;
    QLabel *m_results = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QLineEdit *m_filter = nullptr;
    QTableWidget *m_table = nullptr;
};

/// Who operates the station, as the window remembered it last (QSettings).
QString RememberedStationOperator();
void RememberStationOperator(const QString &name);

} // namespace kw
