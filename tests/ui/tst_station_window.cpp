#include "capsule.h"
#include "charger_model.h"
#include "locked_profile.h"
#include "main_window_fixture.h"
#include "profile_commands.h"
#include "model_channel.h"
#include "profile_file.h"
#include "results_database.h"
#include "results_location.h"
#include "station_file.h"
#include "station_tile.h"
#include "station_window.h"
#include "string_table.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kw;
using sim::ChargerFaults;
using sim::ChargerIdentity;
using sim::ChargerModel;
using sim::ModelChannel;

namespace {

const QByteArray kWord = QByteArrayLiteral("qwertzu");
/// Generous limits for units to come through: a failure limit, never a measure.
constexpr int kUnitsTimeoutMs = 60'000;

/// What each port's charger is, copied to the port's thread.
struct ChargerPlan
{
    int serial = 1000;
    int units = 1;         ///< the units the line brings to this port, one after another
    int hangUpAfterFrames = -1;
};

/// The model and the channel of one in-process charger, made on the port's thread and gone with its
/// channel. The model is a base so that it is made before the channel that holds on to it.
struct ModelHolder
{
    explicit ModelHolder(const ChargerPlan &plan)
        : model(kWord, ChargerIdentity{9, 0, plan.serial}, [&] {
              ChargerFaults faults;
              faults.hangUpAfterFrames = plan.hangUpAfterFrames;
              return faults;
          }())
    {
        if (plan.units > 1)
            model.setUnitChange(plan.units, 0);
    }
    ChargerModel model;
};

class InProcessCharger : private ModelHolder, public ModelChannel
{
public:
    explicit InProcessCharger(const ChargerPlan &plan) : ModelHolder(plan), ModelChannel(model)
    {
        // A charger that hangs up is gone from the port, as a unit pulled off the line.
        setFailOnHangUp(true);
    }
};

/// A station set up by its file in a temporary folder, with a profile, a SQLite results file and a
/// spool of its own, and the window over it with in-process chargers.
struct StationFixture
{
    explicit StationFixture(const QHash<QString, ChargerPlan> &plans, const QStringList &order)
    {
        const QByteArray profile = FormatProfileFile(Capsule(), QString());
        QFile pfl(dir.filePath(QStringLiteral("line.pfl")));
        if (pfl.open(QIODevice::WriteOnly))
            pfl.write(profile);
        pfl.close();
        file.path = dir.filePath(QStringLiteral("eol.kwstation"));
        file.station = QStringLiteral("EOL-3");
        file.profile = pfl.fileName();
        file.sha256 = Sha256Hex(profile);
        for (const QString &device : order)
            file.ports << StationPortEntry{device, QStringLiteral("Port ") + device};
        file.sheets.clear();
        file.backups = true;
        file.results = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("results.sqlite"));
        services.storeOptions.spoolPath = dir.filePath(QStringLiteral("spool.sqlite"));
        services.loginWord = [] {
            LoginWordOutcome outcome;
            outcome.word = kWord;
            outcome.source = LoginWordSource::File;
            return outcome;
        };
        services.askOperator = [this](const QString &remembered) -> std::optional<QString> {
            ++operatorAsked;
            return operatorAnswer.isNull() ? remembered : operatorAnswer;
        };
        services.channelFactory = [plans](const QString &port) -> std::unique_ptr<SerialChannel> {
            return std::make_unique<InProcessCharger>(plans.value(port));
        };
        // A port without a charger is tried again at once: the tests wait on units, not on the line.
        services.timing = LinkTiming{20, 20, 1, 1};
        services.probeIntervalMs = 5;
        services.unavailableRetryMs = 5;
    }

    void makeWindow() { window = std::make_unique<StationWindow>(file, lang, services); }
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(QLatin1String(name)); }
    QTableWidget *table() const { return window->findChild<QTableWidget *>(QStringLiteral("unitTable")); }

    QTemporaryDir dir;
    Language lang{Language::kEnglish};
    StationFile file;
    StationWindowServices services;
    QString operatorAnswer = QStringLiteral("Jürgen Weiß");
    int operatorAsked = 0;
    std::unique_ptr<StationWindow> window;
};

/// Every event of a run, and for each what its tile showed right after it.
struct TileWatch
{
    struct Seen
    {
        PortEvent event;
        QString stateText;
        QString detailText;
        TileLook look;
        QString statusLine;
    };
    QList<Seen> seen;

    void watch(StationWindow &window)
    {
        // Connected after the window's own slot: the tile has taken the event when this runs.
        QObject::connect(window.station(), &Station::portEvent, &window, [this, &window](const PortEvent &e) {
            const StationTile *tile = window.tile(e.port);
            seen.append({e, tile->stateText(), tile->detailText(), tile->look(), window.statusBar()->currentMessage()});
        });
    }
    QList<ResultRecord> records(const QString &port = {}) const
    {
        QList<ResultRecord> list;
        for (const Seen &s : seen) {
            if (s.event.record && (port.isEmpty() || s.event.port == port))
                list << *s.event.record;
        }
        return list;
    }
    QList<PortState> states(const QString &port) const
    {
        QList<PortState> list;
        for (const Seen &s : seen) {
            if (s.event.port == port && (list.isEmpty() || list.last() != s.event.state))
                list << s.event.state;
        }
        return list;
    }
};

} // namespace

class TestStationWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tilesFollowTheUnitsAndTheTableTheRecords();
    void stopFinishesTheUnitsInTheirCycle();
    void startIsRefusedWithoutABox_data();
    void startIsRefusedWithoutABox();
    void lostDatabaseShowsInTheStatusLineAndUnitsGoOn();
    void operatorIsRememberedAndSettingsAreReadOnly();
    void extrasOpensOrMakesAStationFile_data();
    void extrasOpensOrMakesAStationFile();
};

void TestStationWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    RememberStationOperator(QString());
}

void TestStationWindow::tilesFollowTheUnitsAndTheTableTheRecords()
{
    // A and B each get two units; C's charger hangs up during its first unit.
    StationFixture f({{"A", {1000, 2}}, {"B", {2000, 2}}, {"C", {3000, 1, 40}}}, {"A", "B", "C"});
    f.makeWindow();
    QTest::mouseClick(f.button("startButton"), Qt::LeftButton);
    QVERIFY2(f.window->station(), qPrintable(f.window->problemText()));
    TileWatch watch;
    watch.watch(*f.window);
    QVERIFY(!f.button("startButton")->isEnabled());
    QVERIFY(f.button("stopButton")->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(watch.records("A").size() == 2 && watch.records("B").size() == 2 && watch.records("C").size() == 1,
                             kUnitsTimeoutMs);
    // Nothing in this run opened a box over the window.
    QVERIFY(!QApplication::activeModalWidget());

    // Each tile showed each event as it came: the state's word, and for a unit's end its outcome.
    for (const TileWatch::Seen &s : std::as_const(watch.seen)) {
        const QString where = s.event.port + QLatin1Char(' ') + PortStateKey(s.event.state);
        if (s.event.record) {
            QCOMPARE(s.stateText, PortStateText(s.event.state, f.lang));
            QCOMPARE(s.detailText, UnitOutcomeText(*s.event.record, f.lang));
            QCOMPARE(s.look, TileLookOf(s.event.state));
        } else if (s.event.state == PortState::Remove) {
            // The result stays while the unit is still there.
            QVERIFY2(s.look == TileLook::Pass || s.look == TileLook::Fail, qPrintable(where));
        } else {
            QVERIFY2(s.stateText.startsWith(PortStateText(s.event.state, f.lang)), qPrintable(where + ": " + s.stateText));
            QCOMPARE(s.look, TileLookOf(s.event.state));
            if (s.event.state == PortState::Sending && s.event.percent >= 0)
                QVERIFY2(s.stateText.endsWith(QStringLiteral(" %1 %").arg(s.event.percent)), qPrintable(s.stateText));
        }
    }
    for (const QString port : {"A", "B"}) {
        const QList<PortState> states = watch.states(port);
        for (PortState step : {PortState::Connecting, PortState::BackingUp, PortState::Sending, PortState::ReadingBack, PortState::Passed})
            QVERIFY2(states.contains(step), qPrintable(port + QLatin1Char(' ') + PortStateKey(step)));
        QVERIFY(states.indexOf(PortState::Connecting) < states.indexOf(PortState::Sending));
        QVERIFY(states.indexOf(PortState::Sending) < states.indexOf(PortState::Passed));
        for (const ResultRecord &record : watch.records(port))
            QCOMPARE(record.result, UnitResult::Pass);
    }
    // C's charger is gone after its hang-up: the port says so in its tile and in the status line.
    QTRY_VERIFY_WITH_TIMEOUT(watch.states("C").contains(PortState::PortUnavailable), kUnitsTimeoutMs);
    for (const TileWatch::Seen &s : std::as_const(watch.seen)) {
        if (s.event.state != PortState::PortUnavailable)
            continue;
        QVERIFY(!s.event.text.isEmpty());
        QCOMPARE(s.detailText, s.event.text.simplified());
        QCOMPARE(s.look, TileLook::Warning);
        QVERIFY2(s.statusLine.startsWith(f.file.labelOf(s.event.port) + QStringLiteral(": ")), qPrintable(s.statusLine));
        QVERIFY2(s.statusLine.contains(s.event.text), qPrintable(s.statusLine));
    }
    const ResultRecord failed = watch.records("C").first();
    QCOMPARE(failed.result, UnitResult::Fail);
    QVERIFY(!failed.failedStep.isEmpty());
    QCOMPARE(failed.unitSerial, QStringLiteral("3000"));
    // The serials are the chargers' own, one higher for the next unit on the line.
    QCOMPARE(watch.records("A").at(0).unitSerial, QStringLiteral("1000"));
    QCOMPARE(watch.records("A").at(1).unitSerial, QStringLiteral("1001"));

    // Counts, overall and per port, as the records say and as the station counted.
    QCOMPARE(f.window->totals().passed, 4);
    QCOMPARE(f.window->totals().failed, 1);
    QCOMPARE(f.window->totals().total(), 5);
    QCOMPARE(f.window->station()->totals().passed, 4);
    QCOMPARE(f.window->station()->totals().failed, 1);
    for (const QString port : {"A", "B", "C"}) {
        const StationTotals mine = f.window->totalsOf(port);
        const StationTotals core = f.window->station()->totalsOf(port);
        QCOMPARE(mine.passed, core.passed);
        QCOMPARE(mine.failed, core.failed);
        const QString counts = f.window->tile(port)->findChild<QLabel *>(QStringLiteral("tileCounts"))->text();
        QCOMPARE(counts, f.lang.GetResText(5326).arg(core.passed).arg(core.failed).arg(core.total()));
    }
    const QString totals = f.window->findChild<QLabel *>(QStringLiteral("totals"))->text();
    QVERIFY2(totals.contains(f.lang.GetResText(5326).arg(4).arg(1).arg(5)), qPrintable(totals));

    // The table: one row per record, newest first.
    QList<ResultRecord> records = watch.records();
    std::reverse(records.begin(), records.end());
    QCOMPARE(f.window->units(), records);
    QTableWidget *table = f.table();
    QCOMPARE(table->rowCount(), records.size());
    for (int row = 0; row < records.size(); ++row) {
        QCOMPARE(table->item(row, 1)->text(), f.file.labelOf(records.at(row).port));
        QCOMPARE(table->item(row, 2)->text(), records.at(row).unitSerial);
        const bool pass = records.at(row).result == UnitResult::Pass;
        QCOMPARE(table->item(row, 3)->text(), PortStateText(pass ? PortState::Passed : PortState::Failed, f.lang));
        QCOMPARE(table->item(row, 4)->text().isEmpty(), pass);
    }
    auto *filter = f.window->findChild<QLineEdit *>(QStringLiteral("serialFilter"));
    filter->setText(QStringLiteral("2001"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("2001"));
    filter->setText(QStringLiteral("30"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 3)->text(), PortStateText(PortState::Failed, f.lang));
    filter->clear();
    QCOMPARE(table->rowCount(), records.size());

    // Stop; every port ends, and the database holds exactly the records the window showed.
    QSignalSpy finished(f.window.get(), &StationWindow::stationFinished);
    QTest::mouseClick(f.button("stopButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kUnitsTimeoutMs);
    QVERIFY(f.button("startButton")->isEnabled());
    QVERIFY(!f.button("stopButton")->isEnabled());
    QVERIFY(f.window->resultsStore()->flush(QDeadlineTimer(kUnitsTimeoutMs)).settled);
    ResultsDatabase database(*ParseResultsLocation(f.file.results).location);
    QVERIFY(!database.open(ResultsDatabase::Purpose::Read));
    const ResultsListing listing = database.records({});
    QCOMPARE(listing.records.size(), records.size());
    for (ResultRecord record : std::as_const(listing.records)) {
        QCOMPARE(record.attempt, 1);
        record.attempt = 0; // counted by the database, unknown to the port
        QVERIFY(records.contains(record));
        QCOMPARE(record.station, QStringLiteral("EOL-3"));
        QCOMPARE(record.operatorName, QStringLiteral("Jürgen Weiß"));
        QCOMPARE(record.profileSha256, f.file.sha256);
    }
}

void TestStationWindow::stopFinishesTheUnitsInTheirCycle()
{
    StationFixture f({{"A", {1000, 100}}, {"B", {2000, 100}}, {"C", {3000, 100}}}, {"A", "B", "C"});
    f.makeWindow();
    QVERIFY(f.window->start());
    TileWatch watch;
    watch.watch(*f.window);
    QSignalSpy finished(f.window.get(), &StationWindow::stationFinished);
    QTRY_VERIFY_WITH_TIMEOUT(f.window->tile(QStringLiteral("A"))->state() == PortState::Sending, kUnitsTimeoutMs);
    const int before = watch.records("A").size();
    QTest::mouseClick(f.button("stopButton"), Qt::LeftButton);
    QVERIFY(!f.button("stopButton")->isEnabled());
    QVERIFY(!f.button("startButton")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kUnitsTimeoutMs);

    // The unit that was being sent was finished, not cut off: every unit begun on a port has its record,
    // a pass, and the port ended after it.
    const QList<ResultRecord> records = watch.records("A");
    QVERIFY(records.size() > before);
    for (const QString port : {"A", "B", "C"}) {
        int begun = 0;
        int ended = 0;
        for (const TileWatch::Seen &s : std::as_const(watch.seen)) {
            if (s.event.port != port)
                continue;
            if (s.event.state == PortState::Connecting)
                begun = ended + 1;
            if (s.event.record) {
                QCOMPARE(s.event.record->result, UnitResult::Pass);
                ++ended;
            }
        }
        QVERIFY2(begun <= ended, qPrintable(port));
    }
    QCOMPARE(f.window->totals().aborted, 0);
    for (const QString port : {"A", "B", "C"}) {
        QCOMPARE(f.window->tile(port)->state(), PortState::Stopped);
        QCOMPARE(watch.states(port).last(), PortState::Stopped);
    }
    QVERIFY(f.button("startButton")->isEnabled());
    QCOMPARE(f.window->statusBar()->currentMessage(), f.lang.GetResText(5333));
}

void TestStationWindow::startIsRefusedWithoutABox_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addRow("profile changed") << "sha256";
    QTest::addRow("profile missing") << "profile";
    QTest::addRow("no login word") << "login word";
    QTest::addRow("no operator") << "operator";
}

void TestStationWindow::startIsRefusedWithoutABox()
{
    QFETCH(QString, fault);
    StationFixture f({{"A", {}}}, {"A"});
    QString expected;
    if (fault == QLatin1String("sha256")) {
        const QString locked = f.file.sha256;
        f.file.sha256 = QString(64, QLatin1Char('0'));
        expected = f.lang.GetResText(5310).arg(f.file.profile, locked, f.file.path, f.file.sha256);
    } else if (fault == QLatin1String("profile")) {
        QVERIFY(QFile::remove(f.file.profile));
        expected = f.file.profile;
    } else if (fault == QLatin1String("login word")) {
        f.services.loginWord = [] {
            LoginWordOutcome outcome;
            outcome.error = QStringLiteral("no word file");
            return outcome;
        };
        expected = f.lang.GetResText(5334).arg(QStringLiteral("no word file"));
    } else {
        f.operatorAnswer = QStringLiteral("  ");
        expected = f.lang.GetResText(5335);
    }
    f.makeWindow();
    QTest::mouseClick(f.button("startButton"), Qt::LeftButton);
    QVERIFY(!f.window->station());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(f.window->problemText().contains(expected), qPrintable(f.window->problemText()));
    QVERIFY(f.window->statusBar()->currentMessage().contains(expected));
    QVERIFY(f.button("startButton")->isEnabled());
    // A changed profile is found before anyone is asked anything.
    if (fault == QLatin1String("sha256") || fault == QLatin1String("profile"))
        QCOMPARE(f.operatorAsked, 0);
}

void TestStationWindow::lostDatabaseShowsInTheStatusLineAndUnitsGoOn()
{
    StationFixture f({{"A", {1000, 1}}}, {"A"});
    // A results file below a file: it can never be opened; the records wait in the spool.
    QFile blocker(f.dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.file.results = QStringLiteral("sqlite:") + f.dir.filePath(QStringLiteral("not-a-folder/results.sqlite"));
    f.makeWindow();
    QVERIFY(f.window->start());
    TileWatch watch;
    watch.watch(*f.window);
    QTRY_COMPARE_WITH_TIMEOUT(watch.records("A").size(), 1, kUnitsTimeoutMs);
    QCOMPARE(watch.records("A").first().result, UnitResult::Pass);
    QTRY_COMPARE_WITH_TIMEOUT(f.window->resultsStore()->status().spooled, qint64(1), kUnitsTimeoutMs);
    const auto *results = f.window->findChild<QLabel *>(QStringLiteral("resultsStatus"));
    QTRY_COMPARE_WITH_TIMEOUT(results->text(), ResultsStatusText(f.window->resultsStore()->status(), f.lang), kUnitsTimeoutMs);
    QVERIFY2(results->text().contains(f.services.storeOptions.spoolPath), qPrintable(results->text()));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(f.window->tile(QStringLiteral("A"))->look(), TileLook::Pass);
}

void TestStationWindow::operatorIsRememberedAndSettingsAreReadOnly()
{
    StationFixture f({{"A", {1000, 1}}}, {"A"});
    f.makeWindow();
    QVERIFY(f.window->start());
    QCOMPARE(f.operatorAsked, 1);
    f.window->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->running(), kUnitsTimeoutMs);
    f.window.reset();
    QCOMPARE(RememberedStationOperator(), QStringLiteral("Jürgen Weiß"));

    // A kiosk start takes the remembered operator without asking.
    f.operatorAnswer.clear();
    f.makeWindow();
    QVERIFY(f.window->start(false));
    QCOMPARE(f.operatorAsked, 1);
    QCOMPARE(f.window->operatorName(), QStringLiteral("Jürgen Weiß"));
    // The header names the profile and the first digits of its SHA-256.
    QCOMPARE(f.window->findChild<QLabel *>(QStringLiteral("profileSha256"))->text(), QStringLiteral("SHA-256 ") + f.file.sha256.left(12));
    QVERIFY(f.window->findChild<QLabel *>(QStringLiteral("profileName"))->text().endsWith(QStringLiteral("line.pfl")));
    // The set-up is shown, never edited: no field of the settings takes input.
    const QWidget *settings = f.window->findChild<QWidget *>(QStringLiteral("settings"));
    QVERIFY(settings);
    QVERIFY(settings->findChildren<QLineEdit *>().isEmpty());
    QCOMPARE(settings->findChild<QLabel *>(QStringLiteral("settingResults"))->text(), f.file.results);
    RememberStationOperator(QString());
}

void TestStationWindow::extrasOpensOrMakesAStationFile_data()
{
    QTest::addColumn<QString>("before"); // the profile in the editor, and what the chosen file is
    QTest::addRow("new file from the saved profile") << "saved";
    QTest::addRow("new file, profile never saved") << "unsaved";
    QTest::addRow("existing file opened") << "existing";
    QTest::addRow("existing file unreadable") << "broken";
}

void TestStationWindow::extrasOpensOrMakesAStationFile()
{
    QFETCH(QString, before);
    test::MainWindowFixture f;
    QTemporaryDir dir;
    const QString profilePath = dir.filePath(QStringLiteral("line.pfl"));
    const QByteArray profile = FormatProfileFile(Capsule(), QStringLiteral("line 3"));
    {
        QFile file(profilePath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(profile) == profile.size());
    }
    if (before != QLatin1String("unsaved"))
        QVERIFY(f.window->profileCommands().OpenProfileFile(profilePath));
    const QString stationPath = dir.filePath(QStringLiteral("eol.kwstation"));
    if (before == QLatin1String("existing") || before == QLatin1String("broken")) {
        StationFile file;
        file.path = stationPath;
        file.station = QStringLiteral("EOL-7");
        file.profile = profilePath;
        file.sha256 = Sha256Hex(profile);
        file.ports = {{QStringLiteral("/dev/ttyUSB3"), QStringLiteral("links")}};
        QVERIFY(WriteStationFile(file, f.lang).isEmpty());
        if (before == QLatin1String("broken")) {
            QFile broken(stationPath);
            QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("{\"station\": ") > 0);
        }
    }
    f.dialog.results = {test::ScriptedFileDialog::chosen(stationPath)};
    f.action("Extra_Station")->trigger();

    std::unique_ptr<StationWindow> opened;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *station = qobject_cast<StationWindow *>(widget))
            opened.reset(station);
    }
    const QString said = f.box.shown.isEmpty() ? QString() : f.box.shown.last().text;
    if (before == QLatin1String("unsaved") || before == QLatin1String("broken")) {
        QVERIFY(!opened);
        QVERIFY2(said.contains(stationPath), qPrintable(said));
        QCOMPARE(QFile::exists(stationPath), before == QLatin1String("broken"));
        return;
    }
    QVERIFY(opened);
    QCOMPARE(opened->stationFile().path, stationPath);
    QCOMPARE(opened->stationFile().profile, profilePath);
    QCOMPARE(opened->stationFile().sha256, Sha256Hex(profile));
    QVERIFY(!opened->running());
    if (before == QLatin1String("saved")) {
        // The new file is said once, so that the engineer checks it before the line uses it.
        QVERIFY2(said.contains(stationPath) && said.contains(QStringLiteral("line.pfl")), qPrintable(said));
        QCOMPARE(ReadStationFile(stationPath).file->sha256, Sha256Hex(profile));
    } else {
        QCOMPARE(opened->stationFile().station, QStringLiteral("EOL-7"));
        QVERIFY(f.box.shown.isEmpty());
    }
}

QTEST_MAIN(TestStationWindow)
#include "tst_station_window.moc"
