// kennwerk-cli station end to end: simulated chargers on pseudo-terminals, the results in SQLite or the
// test PostgreSQL server.
#include "cli_process.h"
#include "locked_profile.h"
#include "port_event.h"
#include "string_table.h"
#include "results_database.h"
#include "results_location.h"
#include "test_postgres.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace kw;
using test::Simulator;

namespace {

enum class Backend { Sqlite, Postgresql };

/// A profile file that differs from the charger's built-in one, so that a unit that took it shows.
QByteArray profileFile()
{
    QByteArray text = test::readFile(QCoreApplication::applicationDirPath() + "/default.ini");
    return text.replace("Batterie_Nennspannung=72", "Batterie_Nennspannung=96");
}

} // namespace

Q_DECLARE_METATYPE(Backend)

class TestStationCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void threeChargersOneLosesTheLine_data();
    void threeChargersOneLosesTheLine();
    void unitAfterUnitWithTheProfileLocked();
    void aUnitStillConnectedIsNotProgrammedAgain_data();
    void aUnitStillConnectedIsNotProgrammedAgain();
    void aUnitInProgressIsFinishedOrAborted_data();
    void aUnitInProgressIsFinishedOrAborted();
    void refusesToStart_data();
    void refusesToStart();
    void noRecordNoUnit();
    void killedMidUnitIsRecordedAsInterrupted();

private:
    QString resultsUrl(Backend backend);
    QList<ResultRecord> records(const QString &url);
    QProcessEnvironment environment() const;
    /// station with args as a process that runs until ended; its standard output in the file out.
    void startStation(QProcess &station, const QStringList &args, const QString &out);
    /// Waits until the file holds text (up to 30 s).
    bool waitFor(const QString &file, const QByteArray &text);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_profile;
};

void TestStationCommand::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_profile = m_dir->filePath("line.pfl");
    test::writeFile(m_profile, profileFile());
}

QString TestStationCommand::resultsUrl(Backend backend)
{
    QString url = "sqlite:" + m_dir->filePath("results.sqlite");
    if (backend == Backend::Postgresql) {
        QString why;
        test::makePostgresDatabase(test::PostgresServer::Shared, &url, &why);
        if (url.isEmpty())
            qWarning("%s", qPrintable(why));
    }
    return url;
}

QList<ResultRecord> TestStationCommand::records(const QString &url)
{
    ResultsDatabase database(*ParseResultsLocation(url).location);
    if (!database.open(ResultsDatabase::Purpose::Read).ok())
        return {};
    return database.records({}).records;
}

QProcessEnvironment TestStationCommand::environment() const
{
    // A data folder of the test's own: the spool of a real station is never touched.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", m_dir->filePath("data"));
    return environment;
}

void TestStationCommand::startStation(QProcess &station, const QStringList &args, const QString &out)
{
    station.setProcessEnvironment(environment());
    station.setStandardOutputFile(out);
    station.start(QStringLiteral(KENNWERK_CLI), QStringList{"station", m_profile} + args);
    QVERIFY(station.waitForStarted());
}

bool TestStationCommand::waitFor(const QString &file, const QByteArray &text)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        if (test::readFile(file).contains(text))
            return true;
        QTest::qWait(50);
    }
    return false;
}

void TestStationCommand::threeChargersOneLosesTheLine_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addRow("sqlite") << Backend::Sqlite;
    QTest::addRow("postgresql") << Backend::Postgresql;
}

void TestStationCommand::threeChargersOneLosesTheLine()
{
    QFETCH(Backend, backend);
    const QString url = resultsUrl(backend);
    QVERIFY(!url.isEmpty());
    // The third hangs up during the send: after its backup (164 rows) and a part of the rows.
    QTemporaryDir dirs[3];
    Simulator first(dirs[0], {"--serial-lsb", "1001"});
    Simulator second(dirs[1], {"--serial-lsb", "1002"});
    Simulator third(dirs[2], {"--serial-lsb", "1003", "--fault", "hang-up-after=250"});
    QVERIFY(first.started && second.started && third.started);
    const QString sheets = m_dir->filePath("sheets");
    const QString backups = m_dir->filePath("backups");
    QVERIFY(QDir().mkpath(sheets));

    const test::Run run = test::runCli({"station", m_profile, "--port", first.link, "--port", second.link, "--port",
                                        third.link, "--login-word-file", first.word, "--reply-timeout", "100",
                                        "--once", "--json", "--results", url, "--sheets", sheets, "--backup", backups,
                                        "--station", "EOL-3", "--operator", "Ann"},
                                       {}, {}, environment());
    QCOMPARE(run.exitCode, 1);

    // Every line of the output is one whole JSON object.
    QHash<QString, QString> unitOf; // port -> result
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        if (object["event"] == "unit")
            unitOf.insert(object["port"].toString(), object["record"].toObject()["result"].toString());
    }
    QCOMPARE(unitOf.value(first.link), "pass");
    QCOMPARE(unitOf.value(second.link), "pass");
    QCOMPARE(unitOf.value(third.link), "fail");

    const QString sha256 = Sha256Hex(profileFile());
    const QList<ResultRecord> kept = records(url);
    QCOMPARE(kept.size(), 3);
    QHash<QString, ResultRecord> bySerial;
    for (const ResultRecord &record : kept)
        bySerial.insert(record.unitSerial, record);
    for (const auto &[serial, port, passed] : {std::tuple{"1001", first.link, true}, std::tuple{"1002", second.link, true},
                                               std::tuple{"1003", third.link, false}}) {
        QVERIFY2(bySerial.contains(serial), serial);
        const ResultRecord &record = bySerial[serial];
        QCOMPARE(record.port, port);
        QCOMPARE(record.station, "EOL-3");
        QCOMPARE(record.operatorName, "Ann");
        QCOMPARE(record.chargerType, "ZLT 519");
        QCOMPARE(record.firmware, "2.04");
        QCOMPARE(record.profileName, "line.pfl");
        QCOMPARE(record.profileSha256, sha256);
        QVERIFY(record.toolVersion.startsWith("kennwerk-cli "));
        QVERIFY(record.start.isValid() && record.start <= record.end);
        QCOMPARE(record.end.timeSpec(), Qt::UTC);
        QVERIFY(QFileInfo::exists(record.backupPath));
        QVERIFY(record.backupPath.startsWith(backups));
        QCOMPARE(record.result, passed ? UnitResult::Pass : UnitResult::Fail);
        QCOMPARE(record.attempt, 1);
        QStringList steps;
        for (const StepTime &step : record.stepTimes)
            steps << step.step;
        const QStringList ran = passed ? QStringList{"identity", "backup", "send", "read-back", "sheet"}
                                       : QStringList{"identity", "backup", "send"};
        QCOMPARE(steps, ran);
        if (passed) {
            QCOMPARE(record.failedStep, QString());
            // One sheet per record: the unit's name and the record's start.
            const QString sheetName = QFileInfo(record.sheetPath).fileName();
            QCOMPARE(QFileInfo(record.sheetPath).path(), QDir(sheets).absolutePath());
            QVERIFY2(sheetName.startsWith(QStringLiteral("ZLT519-%1-2").arg(serial)) && sheetName.endsWith(".pdf"), qPrintable(sheetName));
            QVERIFY(test::readFile(record.sheetPath).startsWith("%PDF"));
        } else {
            QCOMPARE(record.failedStep, "send");
            QVERIFY2(record.errorText.contains("line to the charger was lost"), qPrintable(record.errorText));
            QCOMPARE(record.sheetPath, QString());
            // What a line needs to know of it: the station's fault, and a charger that may now hold
            // rows of both profiles, which its backup restores.
            QCOMPARE(record.errorCode, "line-lost");
            QCOMPARE(record.failureClass, FailureClass::Station);
            QVERIFY(record.mixedProfile);
            const QString line = PortEventText(PortEvent{port, PortState::Failed, -1, serial, {}, record}, Language());
            QVERIFY2(line.contains("mixed profile") && line.contains(record.backupPath), qPrintable(line));
        }
    }
    // What the station made is the line's, not every account's: no right for others.
    QStringList made{m_dir->filePath("data/Kennwerk/Kennwerk/results-spool.sqlite"), bySerial["1001"].sheetPath,
                     bySerial["1001"].backupPath, QFileInfo(bySerial["1001"].backupPath).path()};
    if (backend == Backend::Sqlite)
        made << url.mid(int(qstrlen("sqlite:")));
    for (const QString &path : std::as_const(made)) {
        const QFileDevice::Permissions others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY2(path.size() > 1 && QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others), qPrintable(path));
    }
    // What the passing chargers hold is the file.
    for (const Simulator *sim : {&first, &second})
        QVERIFY(test::readFile(sim->dump).contains("Batterie_Nennspannung=96"));
}

void TestStationCommand::unitAfterUnitWithTheProfileLocked()
{
    // Two units come one after the other; the first stays connected a while before it is taken away,
    // which must not program it twice.
    QTemporaryDir simDir;
    Simulator sim(simDir, {"--units", "2", "--unit-gap-ms", "1500"});
    QVERIFY(sim.started);
    const QString url = resultsUrl(Backend::Sqlite);
    const QString out = m_dir->filePath("out.txt");
    QProcess station;
    startStation(station, {"--port", sim.link, "--login-word-file", sim.word, "--reply-timeout", "100", "--results", url}, out);
    QVERIFY(waitFor(out, "PASS 23456"));
    // A change of the file on disk reaches no later unit.
    test::writeFile(m_profile, test::readFile(m_profile).replace("Batterie_Nennspannung=96", "Batterie_Nennspannung=48"));
    QVERIFY(waitFor(out, "PASS 23457"));
    ::kill(pid_t(station.processId()), SIGINT);
    QVERIFY(station.waitForFinished(30000));
    QCOMPARE(station.exitCode(), 0);
    QVERIFY(test::readFile(out).contains("Totals: 2 passed, 0 failed, 0 aborted, 2 in all"));
    const QList<ResultRecord> kept = records(url);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[0].unitSerial, "23456");
    QCOMPARE(kept[1].unitSerial, "23457");
    QCOMPARE(kept[1].profileSha256, Sha256Hex(profileFile()));
    QVERIFY(test::readFile(sim.dump).contains("Batterie_Nennspannung=96"));
}

void TestStationCommand::aUnitStillConnectedIsNotProgrammedAgain_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<int>("units"); ///< at least, when programmed again: the stop may come during one more
    QTest::addRow("waits until it is taken away") << QStringList{} << QByteArray("remove the unit") << 1;
    QTest::addRow("--again programs it again") << QStringList{"--again"} << QByteArray("PASS 23456 in") << 2;
}

void TestStationCommand::aUnitStillConnectedIsNotProgrammedAgain()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, then);
    QFETCH(int, units);
    QTemporaryDir simDir;
    Simulator sim(simDir);
    QVERIFY(sim.started);
    const QString url = resultsUrl(Backend::Sqlite);
    const QString out = m_dir->filePath("out.txt");
    QProcess station;
    startStation(station,
                 QStringList{"--port", sim.link, "--login-word-file", sim.word, "--reply-timeout", "100", "--results", url}
                     + options,
                 out);
    QVERIFY(waitFor(out, "PASS 23456"));
    // What follows the first unit: the next probe finds the same serial number.
    const qsizetype afterFirst = test::readFile(out).indexOf("PASS 23456") + 10;
    QElapsedTimer waited;
    waited.start();
    while (!test::readFile(out).mid(afterFirst).contains(then) && waited.elapsed() < 30000)
        QTest::qWait(50);
    QVERIFY2(test::readFile(out).mid(afterFirst).contains(then), test::readFile(out).constData());
    ::kill(pid_t(station.processId()), SIGINT);
    QVERIFY(station.waitForFinished(30000));
    QCOMPARE(station.exitCode(), 0);
    if (options.isEmpty())
        QCOMPARE(records(url).size(), units);
    else
        QVERIFY(records(url).size() >= units);
}

void TestStationCommand::aUnitInProgressIsFinishedOrAborted_data()
{
    QTest::addColumn<QList<int>>("stops");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<UnitResult>("result");
    QTest::addRow("one signal finishes the unit") << QList<int>{SIGINT} << 0 << UnitResult::Pass;
    QTest::addRow("a second aborts it") << QList<int>{SIGINT, SIGINT} << 1 << UnitResult::Aborted;
    // An SSH session that dropped: the unit is finished and recorded, not cut off unrecorded.
    QTest::addRow("a closed terminal finishes the unit") << QList<int>{SIGHUP} << 0 << UnitResult::Pass;
    QTest::addRow("a kill, then Ctrl+\\, aborts it") << QList<int>{SIGTERM, SIGQUIT} << 1 << UnitResult::Aborted;
}

void TestStationCommand::aUnitInProgressIsFinishedOrAborted()
{
    QFETCH(QList<int>, stops);
    QFETCH(int, exitCode);
    QFETCH(UnitResult, result);
    // Paced at 19200 baud, a unit takes seconds: the signals come while it is sent.
    QTemporaryDir simDir;
    Simulator sim(simDir, {"--paced"});
    QVERIFY(sim.started);
    const QString url = resultsUrl(Backend::Sqlite);
    const QString out = m_dir->filePath("out.txt");
    QProcess station;
    startStation(station, {"--port", sim.link, "--login-word-file", sim.word, "--results", url}, out);
    QVERIFY(waitFor(out, "] sending"));
    for (int i = 0; i < stops.size(); ++i) {
        ::kill(pid_t(station.processId()), stops.at(i));
        QVERIFY(waitFor(out, i == 0 ? "Stopping" : "Aborting"));
    }
    QVERIFY(station.waitForFinished(30000));
    QCOMPARE(station.exitCode(), exitCode);
    const QList<ResultRecord> kept = records(url);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].result, result);
    if (result == UnitResult::Aborted)
        QVERIFY2(kept[0].errorText.contains("stopped by the operator"), qPrintable(kept[0].errorText));
}

void TestStationCommand::refusesToStart_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("says");
    const QString other = QString(64, QLatin1Char('a'));
    QTest::addRow("another profile") << QStringList{"--expect-sha256", other}
                                     << QStringList{Sha256Hex(profileFile()), other};
    QTest::addRow("sheets into a file") << QStringList{"--sheets", "line.pfl"} << QStringList{"--sheets", "is not a folder"};
    // Waiting would not help: the station would spool all day.
    QTest::addRow("results into a folder") << QStringList{"--results", "sqlite:DIR"} << QStringList{"can never take records", "not a regular file"};
}

void TestStationCommand::refusesToStart()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, says);
    for (QString &option : options)
        option.replace("line.pfl", m_profile).replace("DIR", m_dir->path());
    const test::Run run = test::runCli(QStringList{"station", m_profile, "--port", "/dev/null"} + options, {}, {}, environment());
    QCOMPARE(run.exitCode, 1);
    for (const QString &text : says)
        QVERIFY2(run.err.contains(text.toUtf8()), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

void TestStationCommand::noRecordNoUnit()
{
    // The spool cannot be made (a folder is in its place): no unit may start, since none could be recorded.
    QVERIFY(QDir().mkpath(m_dir->filePath("data/Kennwerk/Kennwerk/results-spool.sqlite")));
    QTemporaryDir simDir;
    Simulator sim(simDir);
    QVERIFY(sim.started);
    const QString out = m_dir->filePath("out.txt");
    QProcess station;
    startStation(station,
                 {"--port", sim.link, "--login-word-file", sim.word, "--reply-timeout", "100", "--results", resultsUrl(Backend::Sqlite)},
                 out);
    QVERIFY(station.waitForFinished(30000));
    QCOMPARE(station.exitCode(), 1);
    const QByteArray printed = test::readFile(out);
    QVERIFY2(printed.contains("NOT RECORDED") && printed.contains("could not be kept") && printed.contains("results-spool.sqlite"),
             printed.constData());
    QVERIFY2(!printed.contains("sending"), printed.constData());
    // The charger keeps the profile it had.
    QVERIFY(!test::readFile(sim.dump).contains("Batterie_Nennspannung=96"));
}

void TestStationCommand::killedMidUnitIsRecordedAsInterrupted()
{
    QTemporaryDir simDir;
    Simulator sim(simDir, {"--paced"});
    QVERIFY(sim.started);
    const QString url = resultsUrl(Backend::Sqlite);
    const QString backups = m_dir->filePath("backups");
    const QString out = m_dir->filePath("out.txt");
    QProcess station;
    startStation(station, {"--port", sim.link, "--login-word-file", sim.word, "--results", url, "--backup", backups}, out);
    QVERIFY(waitFor(out, "] sending"));
    station.kill(); // SIGKILL: no handler runs, nothing is closed
    QVERIFY(station.waitForFinished(30000));
    QCOMPARE(records(url).size(), 0);

    // The next start of a station on the same data folder closes the unit with what was known.
    const QString again = m_dir->filePath("again.txt");
    QProcess next;
    startStation(next, {"--port", "/dev/null", "--login-word-file", sim.word, "--results", url}, again);
    QVERIFY(waitFor(again, "recorded as interrupted: 23456 (send)"));
    ::kill(pid_t(next.processId()), SIGINT);
    QVERIFY(next.waitForFinished(30000));
    const QList<ResultRecord> kept = records(url);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].result, UnitResult::Interrupted);
    QCOMPARE(kept[0].unitSerial, "23456");
    QCOMPARE(kept[0].failedStep, "send");
    QVERIFY(kept[0].mixedProfile);
    // Its backup holds the charger's profile from before the send, to restore it.
    QVERIFY(kept[0].backupPath.startsWith(backups));
    QVERIFY(test::readFile(kept[0].backupPath).contains("Batterie_Nennspannung=72"));
}

QTEST_GUILESS_MAIN(TestStationCommand)
#include "tst_station_command.moc"
