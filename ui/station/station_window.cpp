/*
 * Builds an operator's window around one station file and drives the run behind it. Pressing Start
 * leads through a chain of checks that can each refuse, and only after the last one is a Station
 * created and its ports started. From then on the Station's port events flow into a tile, the
 * totals and a short list of recent units, while the results store reports its own health to a
 * label in the status bar. The store is opened by the first start that gets that far and kept for
 * later runs; the Station is replaced on each start. Since the Station writes to the store, it has
 * to end first wherever both go.
 */
#include "station_window.h"

#include "app_version.h"
#include "private_files.h"
#include "results_location.h"
#include "station_tile.h"
#include "string_table.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kw {

namespace {

// Numbers handed to Language::GetResText. Several of these texts take values through arg(), so a
// changed text has to keep as many placeholders as its call fills.
constexpr int kTitle = 5320;
constexpr int kStationCaption = 5321;
constexpr int kProfileCaption = 5322;
constexpr int kOperatorCaption = 5323;
constexpr int kStartText = 5324;
constexpr int kStopText = 5325;
constexpr int kCounts = 5326;
constexpr int kFilterHint = 5327;
constexpr int kTimeColumn = 5328;
constexpr int kReasonColumn = 5329;
constexpr int kPortColumn = 5137;
constexpr int kSerialColumn = 5131;
constexpr int kResultColumn = 5134;
constexpr int kRunning = 5331;
constexpr int kStopping = 5332;
constexpr int kStopped = 5333;
constexpr int kNoLoginWord = 5334;
constexpr int kNoOperator = 5335;
constexpr int kPortLine = 5336;
constexpr int kSheetsCaption = 5337;
constexpr int kBackupsCaption = 5338;
constexpr int kResultsCaption = 5339;
constexpr int kBackupsTo = 5340;
constexpr int kNo = 5341;
constexpr int kNone = 5342;
constexpr int kDefaultDatabase = 5343;
constexpr int kSettingsCaption = 5344;
constexpr int kNotStarted = 5350;
constexpr int kPortsCaption = 5351;
constexpr int kStationTotals = 5353;
constexpr int kAtStep = 5214;
constexpr int kInterruptedWord = 5158;
// The QSettings key that both the read and the write below use. Under a different key the name
// remembered so far would no longer be found, and the next start would ask.
constexpr char kOperatorKey[] = "station/operator";
/// Digits of the SHA-256 in the header: enough to tell two profiles apart at a glance.
constexpr int kShownShaDigits = 12;

// The values double as column indexes, so their order must match the header labels in makeTable()
// and the cells array in fillTable(). kColumns stays last because it is the count.
enum Column { kTime, kPort, kSerial, kResult, kReason, kColumns };

// Plain text keeps a station or file name containing angle brackets from being taken for rich
// text. The name becomes the object name, by which a style sheet or findChild can reach the label.
QLabel *headerLabel(const char *name, qreal pointSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *valueLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse); // read, copied, never changed
    return label;
}

// Pass, Fail and Aborted borrow the port state words, so table and tiles speak alike; Interrupted
// has its own text. There is no default case, which lets a compiler warn when a result is added;
// until then such a value would read as aborted.
QString resultWord(UnitResult result, const Language &lang)
{
    switch (result) {
    case UnitResult::Pass:
        return PortStateText(PortState::Passed, lang);
    case UnitResult::Fail:
        return PortStateText(PortState::Failed, lang);
    case UnitResult::Interrupted:
        return lang.GetResText(kInterruptedWord);
    case UnitResult::Aborted:
        break;
    }
    return PortStateText(PortState::Aborted, lang);
}

} // namespace

// Gives an empty string when nothing was stored, which takeOperator() treats as a reason to ask.
// QSettings is built without arguments, so the application's organisation and name must be set
// before this is called.
QString RememberedStationOperator()
{
    return QSettings().value(QLatin1String(kOperatorKey)).toString();
}

void RememberStationOperator(const QString &name)
{
    QSettings().setValue(QLatin1String(kOperatorKey), name);
}

// The language is kept as a reference and must outlive the window. The constructor only builds
// widgets and reads the remembered operator; the profile, the login word and the store are not
// touched until start().
StationWindow::StationWindow(StationFile file, const Language &lang, StationWindowServices services, QWidget *parent)
    : QMainWindow(parent), m_file(std::move(file)), m_lang(lang), m_services(std::move(services))
{
    setObjectName(QStringLiteral("StationWindow"));
    setWindowTitle(m_lang.GetResText(kTitle).arg(m_file.station));
    m_operator = RememberedStationOperator();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(makeHeader());

    // Starts hidden and is shown by refuse(). It stays until a later start succeeds, unlike a
    // status bar message, which the next message replaces.
    m_problem = new QLabel(central);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("QLabel { background: #b3141c; color: white; padding: 6px; font-weight: bold; }"));
    m_problem->hide();
    layout->addWidget(m_problem);

    auto *tiles = new QWidget(central);
    tiles->setObjectName(QStringLiteral("tiles"));
    auto *grid = new QGridLayout(tiles);
    const int count = int(m_file.ports.size());
    // Up to four ports share one row; beyond that the aim is two rows of at most four. Five ports
    // give ceil(2.5) = 3 columns, so rows of 3 and 2; nine give min(4, 5) = 4 columns and a third
    // row.
    const int columns = count <= 4 ? count : std::min(4, int(std::ceil(count / 2.0)));
    for (int i = 0; i < count; ++i) {
        const StationPortEntry &port = m_file.ports.at(i);
        auto *tile = new StationTile(port.device, port.label, m_lang, tiles);
        // Keyed by device, not label, because port events name the device. The tiles widget owns
        // the tile; the hash only points to it.
        m_tiles.insert(port.device, tile);
        grid->addWidget(tile, i / std::max(columns, 1), i % std::max(columns, 1));
    }

    auto *splitter = new QSplitter(Qt::Vertical, central);
    splitter->addWidget(tiles);
    auto *lower = new QWidget(splitter);
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(makeTable(), 3);
    lowerLayout->addWidget(makeSettings(), 2);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    // A permanent widget is not covered by showMessage(), so the state of the results stays
    // readable beside whatever message is passing.
    m_results = new QLabel(this);
    m_results->setObjectName(QStringLiteral("resultsStatus"));
    m_results->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(m_results);
    statusBar()->setObjectName(QStringLiteral("statusLine"));
    // Both calls use labels and buttons created in makeHeader(), so they can only come after it.
    updateTotals();
    updateButtons();
}

// Resetting in the body, before the members go, means that anything the ports still report while
// ending finds the unit list, the totals and the labels in place.
StationWindow::~StationWindow()
{
    // The ports end before the store they write to.
    m_station.reset();
    m_store.reset();
}

QWidget *StationWindow::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    auto *station = headerLabel("stationName", 20, header);
    station->setText(m_file.station);
    row->addWidget(station);
    m_profileLabel = headerLabel("profileName", 14, header);
    m_profileLabel->setText(QStringLiteral("%1: %2").arg(m_lang.GetResText(kProfileCaption), QFileInfo(m_file.profile).fileName()));
    row->addWidget(m_profileLabel);
    auto *sha = headerLabel("profileSha256", 14, header);
    sha->setText(QStringLiteral("SHA-256 %1").arg(m_file.sha256.left(kShownShaDigits)));
    sha->setToolTip(m_file.sha256);
    row->addWidget(sha);
    // Left empty here, even when a name is remembered: start() fills it once the operator for the
    // run is settled.
    m_operatorLabel = headerLabel("operatorName", 14, header);
    row->addWidget(m_operatorLabel);
    row->addStretch(1);
    m_totalsLabel = headerLabel("totals", 16, header);
    row->addWidget(m_totalsLabel);

    m_start = new QPushButton(m_lang.GetResText(kStartText), header);
    m_start->setObjectName(QStringLiteral("startButton"));
    m_stop = new QPushButton(m_lang.GetResText(kStopText), header);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    for (QPushButton *button : {m_start, m_stop}) {
        QFont font = button->font();
        font.setPointSizeF(16);
        font.setBold(true);
        button->setFont(font);
        button->setMinimumHeight(48);
        row->addWidget(button);
    }
    // The lambda drops the checked flag that clicked() carries. Connected directly, the flag,
    // false for a plain button, would arrive as askOperator and the operator would not be asked
    // again.
    connect(m_start, &QPushButton::clicked, this, [this] { start(); });
    connect(m_stop, &QPushButton::clicked, this, &StationWindow::stop);
    return header;
}

QWidget *StationWindow::makeSettings()
{
    auto *box = new QGroupBox(m_lang.GetResText(kSettingsCaption), this);
    box->setObjectName(QStringLiteral("settings"));
    auto *form = new QFormLayout(box);
    form->addRow(m_lang.GetResText(kStationCaption), valueLabel(m_file.station, "settingStation", box));
    form->addRow(m_lang.GetResText(kProfileCaption), valueLabel(m_file.profile, "settingProfile", box));
    auto *sha = valueLabel(m_file.sha256, "settingSha256", box);
    sha->setWordWrap(true);
    form->addRow(QStringLiteral("SHA-256"), sha);
    // A port whose label is just its device is listed once, as "COM3"; one with a label of its own
    // reads "Left: COM3".
    QStringList ports;
    for (const StationPortEntry &port : std::as_const(m_file.ports))
        ports << (port.label == port.device ? port.device : QStringLiteral("%1: %2").arg(port.label, port.device));
    form->addRow(m_lang.GetResText(kPortsCaption), valueLabel(ports.join(QLatin1Char('\n')), "settingPorts", box));
    form->addRow(m_lang.GetResText(kSheetsCaption),
                 valueLabel(m_file.sheets.isEmpty() ? m_lang.GetResText(kNone) : m_file.sheets, "settingSheets", box));
    form->addRow(m_lang.GetResText(kBackupsCaption),
                 valueLabel(m_file.backups ? m_lang.GetResText(kBackupsTo).arg(m_file.backupFolder()) : m_lang.GetResText(kNo),
                            "settingBackups", box));
    form->addRow(m_lang.GetResText(kResultsCaption),
                 valueLabel(m_file.results.isEmpty() ? m_lang.GetResText(kDefaultDatabase) : m_file.results, "settingResults", box));
    return box;
}

QWidget *StationWindow::makeTable()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_filter = new QLineEdit(panel);
    m_filter->setObjectName(QStringLiteral("serialFilter"));
    m_filter->setPlaceholderText(m_lang.GetResText(kFilterHint));
    m_filter->setClearButtonEnabled(true);
    layout->addWidget(m_filter);
    m_table = new QTableWidget(0, kColumns, panel);
    m_table->setObjectName(QStringLiteral("unitTable"));
    m_table->setHorizontalHeaderLabels({m_lang.GetResText(kTimeColumn), m_lang.GetResText(kPortColumn),
                                        m_lang.GetResText(kSerialColumn), m_lang.GetResText(kResultColumn),
                                        m_lang.GetResText(kReasonColumn)});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    // Each keystroke rebuilds the rows from m_units, so clearing the filter brings the hidden
    // units back.
    connect(m_filter, &QLineEdit::textChanged, this, &StationWindow::fillTable);
    return panel;
}

// Tolerates a missing station, as before the first start and after the window was closed. A
// station whose run has ended is still held, so the pointer alone doesn't tell whether one is
// running.
bool StationWindow::running() const
{
    return m_station && m_station->running();
}

// Asks isHidden() rather than isVisible(): a refusal made before the window itself is on screen
// must count, and isVisible() would be false then.
QString StationWindow::problemText() const
{
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void StationWindow::refuse(const QString &text)
{
    m_problem->setText(text);
    m_problem->show();
    statusBar()->showMessage(text);
}

// The checks run in the order profile, operator, login word, store, and a refusal leaves the
// station of the previous run in place. An operator name given here is kept even if a later check
// refuses. Calling this during a run returns false without touching the problem line.
bool StationWindow::start(bool askOperator)
{
    if (running())
        return false;
    // The very bytes checked here are the ones every port sends, whatever happens to the file later.
    const StationProfileLock lock = LockStationProfile(m_file, m_lang);
    if (!lock.profile) {
        refuse(StationProfileLockText(m_file, lock, m_lang));
        return false;
    }
    if (!takeOperator(askOperator))
        return false;
    m_operatorLabel->setText(QStringLiteral("%1: %2").arg(m_lang.GetResText(kOperatorCaption), m_operator));

    // With no loginWord service set, a default outcome goes through the same check below. A
    // cancelled prompt, or a failure without an error text, is reported with the "none" text
    // instead of an empty gap.
    LoginWordOutcome word = m_services.loginWord ? m_services.loginWord() : LoginWordOutcome{};
    if (!word.word) {
        refuse(m_lang.GetResText(kNoLoginWord).arg(word.cancelled || word.error.isEmpty() ? m_lang.GetResText(kNone) : word.error));
        return false;
    }
    // A second run reuses the open store, so the attempts recovered from an earlier run are listed
    // only once. After a refusal m_store is still null, and the next start tries again.
    if (!m_store) {
        if (const std::optional<QString> refusal = openStore()) {
            WipeSecret(*word.word);
            refuse(*refusal);
            return false;
        }
    }

    // The run before has ended (Start is only offered then): its threads are joined here.
    m_station.reset();
    // The reset above is needed as well as this assignment: make_unique alone would build the new
    // station while the old one still existed.
    m_station = std::make_unique<Station>(stationSetup(), lock.profile, *word.word, m_store.get(), m_services.channelFactory);
    // The other way out once a word is held, the store's refusal above, wipes it too. A new return
    // added between getting the word and this line has to do the same.
    WipeSecret(*word.word);
    // Connected before start(), so that not even the first event of a port is missed.
    connect(m_station.get(), &Station::portEvent, this, &StationWindow::onEvent);
    connect(m_station.get(), &Station::finished, this, &StationWindow::onFinished);
    m_problem->hide();
    m_problem->clear();
    m_station->start(m_file.devices());
    statusBar()->showMessage(m_lang.GetResText(kRunning).arg(m_file.ports.size()));
    updateButtons();
    return true;
}

// Even with askOperator false the question comes when no name is remembered. A missing service, a
// cancelled question and a name of only spaces all refuse, and m_operator then keeps its former
// value.
bool StationWindow::takeOperator(bool askOperator)
{
    if (askOperator || m_operator.isEmpty()) {
        const std::optional<QString> name = m_services.askOperator ? m_services.askOperator(m_operator) : std::nullopt;
        if (!name || name->trimmed().isEmpty()) {
            refuse(m_lang.GetResText(kNoOperator));
            return false;
        }
        m_operator = name->trimmed();
        RememberStationOperator(m_operator);
    }
    return true;
}

// The return value is inverted from the usual: nullopt means the store is open, a string is the
// reason it is not. Both checks come before the store is created, so a refusal leaves nothing half
// open.
std::optional<QString> StationWindow::openStore()
{
    const ParsedResultsLocation location = ParseResultsLocation(m_file.results);
    if (!location.location)
        return m_lang.GetResText(kNotStarted).arg(ResultsErrorText(location.error, m_lang));
    // A target that can never take records would leave every unit in the spool all day.
    if (const ResultsError error = CheckResultsTarget(*location.location, m_services.storeOptions.busyTimeoutMs))
        return m_lang.GetResText(kNotStarted).arg(ResultsErrorText(error, m_lang));
    // Results, spool, backups and sheets are the line's, not every account's.
    UseStationFileMask();
    m_store = std::make_unique<ResultsStore>(*location.location, m_services.storeOptions);
    connect(m_store.get(), &ResultsStore::statusChanged, this, &StationWindow::onResults);
    // Shows the present status at once, since a change made while the store was being constructed
    // came before the connection above. The recovered attempts that follow enter the table but not
    // the totals, which count only units of this window's runs.
    onResults(m_store->status());
    for (const ResultRecord &record : m_store->recoveredAttempts())
        addUnit(record);
    if (const QString note = RecoveredAttemptsText(m_store->recoveredAttempts(), m_lang); !note.isEmpty())
        statusBar()->showMessage(note);
    return std::nullopt;
}

// Reads m_operator, so takeOperator() must have succeeded first. Timing not given by the services
// stays at the default of StationSetup.
StationSetup StationWindow::stationSetup() const
{
    StationSetup setup;
    setup.station = m_file.station;
    setup.operatorName = m_operator;
    setup.sheetsFolder = m_file.sheets;
    setup.backupFolder = m_file.backupFolder();
    setup.toolVersion = QStringLiteral("kennwerk ") + VersionNumberText();
    setup.languageOffset = m_lang.offset();
    if (m_services.timing)
        setup.timing = *m_services.timing;
    setup.probeIntervalMs = m_services.probeIntervalMs;
    setup.unavailableRetryMs = m_services.unavailableRetryMs;
    return setup;
}

// Returns at once; the run is over only when onFinished() is called. The station is kept meanwhile
// because units in their cycle still need it.
void StationWindow::stop()
{
    if (!running() || m_station->stopping())
        return;
    m_station->stop();
    statusBar()->showMessage(m_lang.GetResText(kStopping));
    updateButtons();
}

// Events without a record only change the tile, apart from an unavailable port, which also gets a
// status message. An event for a device without a tile is still counted and listed.
void StationWindow::onEvent(const PortEvent &received)
{
    // The record's reason is English (a shared database holds one language): shown in the window's.
    PortEvent event = received;
    if (event.endsUnit() && !event.text.isEmpty())
        event.record->errorText = event.text;
    StationTile *tile = m_tiles.value(event.port);
    if (tile)
        tile->apply(event);
    const QString label = m_file.labelOf(event.port);
    // Leaves before the totals and the table, so an event in this state is not counted or listed,
    // whether or not it carries a record.
    if (event.state == PortState::NotRecorded) {
        refuse(m_lang.GetResText(kPortLine).arg(label, PortEventText(event, m_lang)));
        return;
    }
    if (event.record) {
        // operator[] creates zero totals at the port's first unit. The reference stays valid
        // because nothing is inserted into the hash before its last use. Neither these totals nor
        // the overall ones are reset between runs.
        StationTotals &port = m_portTotals[event.port];
        m_totals.add(event.record->result);
        port.add(event.record->result);
        if (tile)
            tile->setTotals(port);
        updateTotals();
        addUnit(*event.record);
        if (event.record->result != UnitResult::Pass)
            statusBar()->showMessage(m_lang.GetResText(kPortLine).arg(label, PortEventText(event, m_lang)));
    } else if (event.state == PortState::PortUnavailable) {
        statusBar()->showMessage(m_lang.GetResText(kPortLine).arg(label, PortEventText(event, m_lang)));
    }
}

void StationWindow::onFinished()
{
    if (m_station && m_station->recordsFailed()) {
        // The problem line keeps saying why no unit is taken; the held records are in the results line.
        updateButtons();
        emit stationFinished();
        return;
    }
    statusBar()->showMessage(m_lang.GetResText(kStopped));
    // Set before the signal goes out, so whoever listens to stationFinished() finds the buttons
    // already in step with running().
    updateButtons();
    emit stationFinished();
}

void StationWindow::onResults(const ResultsStatus &status)
{
    if (status.state == ResultsState::Starting) {
        m_results->clear();
        return;
    }
    const QString text = ResultsStatusText(status, m_lang);
    m_results->setText(text);
    // Records held in memory count as trouble whatever the state says: two held records turn the
    // label amber even if the store is not reported unavailable.
    const bool trouble = status.state == ResultsState::Unavailable || status.heldInMemory > 0;
    m_results->setStyleSheet(trouble ? QStringLiteral("QLabel { background: #f0a020; color: black; font-weight: bold; }") : QString());
    if (trouble)
        statusBar()->showMessage(text);
}

// Prepending keeps the newest first, and the 51st unit pushes out the oldest. Only this list is
// cut; the totals go on counting.
void StationWindow::addUnit(const ResultRecord &record)
{
    m_units.prepend(record);
    while (m_units.size() > kTableUnits)
        m_units.removeLast();
    fillTable();
}

// Rebuilds all rows from m_units. The filter is a part of the serial in any case, so "345" finds
// 23456; a unit without a serial disappears as soon as a filter is typed. Only the units kept in
// the list are searched, not the results database.
void StationWindow::fillTable()
{
    const QString filter = m_filter->text().trimmed();
    m_table->setRowCount(0);
    for (const ResultRecord &record : std::as_const(m_units)) {
        if (!filter.isEmpty() && !record.unitSerial.contains(filter, Qt::CaseInsensitive))
            continue;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        // A record without a valid end, as an unfinished attempt may be, shows its start instead.
        const QDateTime when = (record.end.isValid() ? record.end : record.start).toLocalTime();
        QString reason;
        // The reason is squeezed onto one line for the cell, while the tool tip set below keeps
        // the text with its line breaks. The two-argument arg() fills both places in one pass, so
        // a "%1" inside the step text is not itself replaced.
        if (record.result != UnitResult::Pass)
            reason = m_lang.GetResText(kAtStep).arg(UnitStepText(record.failedStep, m_lang), record.errorText.simplified());
        const QString cells[kColumns] = {when.toString(QStringLiteral("HH:mm:ss")), m_file.labelOf(record.port), record.unitSerial,
                                         resultWord(record.result, m_lang), reason};
        for (int column = 0; column < kColumns; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            if (column == kReason)
                item->setToolTip(record.errorText);
            // The table takes ownership of the item; setRowCount(0) deletes it at the next
            // rebuild.
            m_table->setItem(row, column, item);
        }
    }
}

void StationWindow::updateButtons()
{
    const bool isRunning = running();
    m_start->setEnabled(!isRunning);
    // running() is true only with a station present, which is what makes the access to m_station
    // valid here. While stopping, both buttons are disabled.
    m_stop->setEnabled(isRunning && !m_station->stopping());
}

void StationWindow::updateTotals()
{
    m_totalsLabel->setText(m_lang.GetResText(kStationTotals)
                               .arg(m_lang.GetResText(kCounts).arg(m_totals.passed).arg(m_totals.failed).arg(m_totals.total())));
}

// Ending the station comes first because its last units may still add to the records the store
// holds, and those are counted next. The store itself stays open until the destructor.
void StationWindow::closeEvent(QCloseEvent *event)
{
    // A unit cut off here gets a record that says so; the ports end before the window goes.
    m_station.reset();
    if (m_store) {
        // Records that no file took are lost with the store: said where it outlives the window.
        if (const QString lost = LostRecordsText(m_store->heldRecords(), m_lang); !lost.isEmpty())
            qWarning("%s", qPrintable(lost));
    }
    QMainWindow::closeEvent(event);
}

} // namespace kw
