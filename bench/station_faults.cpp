// kennwerk-cli station killed (SIGKILL) at random moments while its PostgreSQL database is locked,
// frozen or stopped, then started again: every unit that a port showed as done (PASS, FAIL, ABORTED)
// must have its record afterwards, none doubled. Then a run whose files may grow by a few kilobytes
// only (RLIMIT_FSIZE, as a full disk): no unit may be shown as PASS without its record. Not a test:
// it prints figures.
//
//   bench_station_faults [--runs N] [--seed N]     (zlt-sim and kennwerk-cli beside it)
#include "detached_simulators.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>


namespace {

using bench::startSimulator;
using bench::stopSimulators;
using bench::tool;

constexpr int kPorts = 4;

/// What one station process showed: the ids of the units a port showed as done, by result.
struct Shown
{
    // Holds the id of every "unit" event whatever its result; passed is the subset with result
    // "pass". As sets, they count a unit once even if its line is printed twice.
    QSet<QString> done;
    QSet<QString> passed;
    int notRecorded = 0;
    bool exited = false;
    int exitCode = -1;
};

/// A station process on the ports, read until stop() says so or it ends by itself.
class StationRun
{
public:
    StationRun(const QTemporaryDir &dir, const QString &data, const QStringList &ports, const QString &results,
               rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        QStringList args{"station", dir.filePath("line.pfl"), "--login-word-file", dir.filePath("word"), "--json",
                         "--reply-timeout", "200", "--results", results};
        for (const QString &port : ports)
            args << "--port" << port;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", data);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(dir.filePath("station.err"), QIODevice::Append);
        if (fileSizeLimit != RLIM_INFINITY) {
            // The modifier runs in the child after the fork and before the program is loaded, so
            // the limit binds the station alone and this bench can still write files of any size.
            // The limit is captured by value.
            m_process.setChildProcessModifier([fileSizeLimit] {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        m_process.start(tool("kennwerk-cli"), args);
        m_process.waitForStarted();
    }

    /// Reads what came for up to ms, or until the process ended.
    void pump(int ms)
    {
        // Waits in slices of 50 ms at most, so the call overruns ms only slightly and notices soon
        // when the process has ended. The last take() after the loop picks up output that arrived
        // together with the end.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(50);
            take();
        }
        take();
    }
    void kill()
    {
        // SIGKILL gives the station no chance to finish anything, but lines it had already written
        // to the pipe are still read here. A unit printed just before the kill therefore counts as
        // shown.
        m_process.kill();
        m_process.waitForFinished(10'000);
        take();
    }
    // Unlike kill(), this lets the station end in its own way: SIGINT is what Ctrl+C sends, and it
    // gets up to 60 s to finish before the remaining output is read.
    void interrupt()
    {
        ::kill(pid_t(m_process.processId()), SIGINT);
        m_process.waitForFinished(60'000);
        take();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The process state is sampled at the call, while the id sets grow with each take(). Call it
    // after kill() or interrupt(), when the last lines have been read.
    Shown shown()
    {
        m_shown.exited = m_process.state() != QProcess::Running && m_process.exitStatus() == QProcess::NormalExit;
        m_shown.exitCode = m_process.exitCode();
        return m_shown;
    }

private:
    void take()
    {
        m_pending += m_process.readAllStandardOutput();
        // Output arrives in arbitrary pieces, so only text up to a newline is parsed and the rest
        // waits in m_pending. After `{"a":1}\n{"b"` the first object is handled and `{"b"` stays
        // until its line is complete. The removal sits in the loop header so that the continue
        // below also drops its line.
        for (qsizetype nl; (nl = m_pending.indexOf('\n')) >= 0; m_pending.remove(0, nl + 1)) {
            // A line that is not JSON yields an empty object, so its event is empty and the line
            // is passed over.
            const QJsonObject line = QJsonDocument::fromJson(m_pending.left(nl)).object();
            const QString event = line.value("event").toString();
            if (event == QLatin1String("not-recorded"))
                ++m_shown.notRecorded;
            if (event != QLatin1String("unit"))
                continue;
            const QJsonObject record = line.value("record").toObject();
            m_shown.done.insert(record.value("id").toString());
            if (record.value("result").toString() == QLatin1String("pass"))
                m_shown.passed.insert(record.value("id").toString());
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    Shown m_shown;
};

/// Every record id in the database, with how often it is there.
QHash<QString, int> recordIds(const QString &socketFolder)
{
    QHash<QString, int> ids;
    // A named connection keeps this apart from "bench-lock" in main(). The host is a folder path,
    // which libpq takes as the place of the server's Unix socket.
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench-read");
    db.setHostName(socketFolder);
    db.setUserName("kennwerk");
    db.setDatabaseName("postgres");
    // If the open or the query fails, the hash stays empty, and the caller then counts every shown
    // unit as lost instead of overlooking the failure.
    if (db.open()) {
        QSqlQuery query(db);
        if (query.exec("SELECT record_id FROM unit_results")) {
            while (query.next())
                ++ids[query.value(0).toString()];
        }
    }
    db.close();
    // Qt wants no handle left on a connection when it is removed. The query has already gone out
    // of scope above, and this assignment drops the last handle, so the name can be used again at
    // the next call.
    db = {};
    QSqlDatabase::removeDatabase("bench-read");
    return ids;
}

/// A station on no charger for a few seconds: it closes the attempts the killed one left and
/// forwards the spool, then ends as after Ctrl+C.
void restart(const QTemporaryDir &dir, const QString &data, const QString &results)
{
    // data and results must be those of the killed station, because what it left behind is found
    // through them. No file size limit is passed, so the recovery can write freely even after the
    // limited run.
    StationRun recovery(dir, data, {"/dev/null"}, results);
    recovery.pump(4000);
    recovery.interrupt();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 20;
    quint32 seed = 20261218;
    for (int i = 1; i < argc; ++i) {
        // An option counts only when a value follows it; anything else is ignored. A value that is
        // not a number becomes 0, so "--runs x" does no kill runs.
        const QByteArray arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = quint32(std::atoll(argv[++i]));
    }
    // All fault and kill times come from this generator, so one seed repeats the same schedule,
    // though not the exact state the station is in at those moments.
    QRandomGenerator random(seed);
    // Registered before the first simulator starts, so that the early returns below stop the
    // detached simulators too.
    std::atexit(stopSimulators);
    QTemporaryDir dir;
    QFile word(dir.filePath("word"));
    if (!word.open(QIODevice::WriteOnly) || word.write("benchxy\n") != 8)
        return 1;
    word.close();
    if (!QFile::copy(tool("default.ini"), dir.filePath("line.pfl")))
        return 1;

    const QString script = QCoreApplication::applicationDirPath() + "/../../tests/support/test_postgres.sh";
    // The script is looked for relative to the program first, then in the source folder fixed at
    // build time.
    const QString source = QFile::exists(script) ? script : QStringLiteral(KENNWERK_SOURCE_DIR "/tests/support/test_postgres.sh");
    // QTemporaryDir makes its folder for the owner only. The execute bits let other accounts pass
    // through to the database folder below it without being able to list it.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
    const QString base = dir.filePath("pg");
    if (QProcess::execute(source, {"setup", base}) != 0) {
        std::fprintf(stderr, "no PostgreSQL server\n");
        return 1;
    }
    const QString server = base + "/outage";
    const QString url = "postgresql://kennwerk@/postgres?host=" + server;
    // One data folder serves all the kill runs, so anything a restart did not forward is still
    // there for the next one.
    const QString data = dir.filePath("data");
    // The tables, made once before the faults start.
    restart(dir, data, url);

    std::printf("SIGKILL at a random moment while PostgreSQL is locked, frozen or stopped; %d ports, paced (seed %u)\n",
                kPorts, seed);
    std::printf("%-4s %-8s %8s %8s %6s %6s %8s\n", "run", "fault", "fault s", "kill s", "shown", "lost", "doubled");
    QSet<QString> everShown;
    int totalLost = 0;
    for (int run = 0; run < runs; ++run) {
        const char *faults[] = {"locked", "frozen", "stopped"};
        // The faults take turns: 20 runs give 7 locked, 7 frozen and 6 stopped.
        const char *fault = faults[run % 3];
        QStringList ports;
        for (int p = 0; p < kPorts; ++p) {
            const QString link = QStringLiteral("tty%1-%2").arg(run).arg(p);
            if (!startSimulator(dir, link, {"--units", "50", "--unit-gap-ms", "300", "--serial-lsb", QString::number(1000 + run * 100 + p * 20)})) {
                std::fprintf(stderr, "zlt-sim did not start\n");
                return 1;
            }
            ports << dir.filePath(link);
        }
        // The fault comes after 1.0 to 7.0 s and the kill 1 to 13 s after it. With draws of 2000
        // and 5000, the fault is at 3000 ms, the kill at 9000 ms, and the second pump lasts 6000
        // ms.
        const int faultMs = 1000 + int(random.bounded(6000));
        const int killMs = faultMs + 1000 + int(random.bounded(12000));
        StationRun station(dir, data, ports, url);
        station.pump(faultMs);
        // Declared outside the branch because the table lock lasts only as long as this
        // connection's transaction. It stays invalid for the other two faults, which is how the
        // clean-up below tells them apart.
        QSqlDatabase holder;
        if (qstrcmp(fault, "locked") == 0) {
            holder = QSqlDatabase::addDatabase("QPSQL", "bench-lock");
            holder.setHostName(server);
            holder.setUserName("kennwerk");
            holder.setDatabaseName("postgres");
            // A connection that does not open leaves the query on an invalid database, where
            // exec() fails, so that case also ends in the message. ACCESS EXCLUSIVE holds up
            // readers of the table as well as writers. The run goes on even without the lock.
            QSqlQuery lock(holder.open() ? holder : QSqlDatabase());
            if (!lock.exec("BEGIN") || !lock.exec("LOCK TABLE unit_results IN ACCESS EXCLUSIVE MODE"))
                std::fprintf(stderr, "the lock was not taken: %s\n", qPrintable(lock.lastError().text()));
        } else {
            QProcess::execute(source, {qstrcmp(fault, "frozen") == 0 ? "freeze" : "stop", server});
        }
        station.pump(killMs - faultMs);
        // The station must die while the fault is still in force; lifting it first would give the
        // station time to store its pending records.
        station.kill();
        stopSimulators();
        if (holder.isValid()) {
            // Frees the table before restart(), whose station has to write to it.
            QSqlQuery(holder).exec("ROLLBACK");
            holder.close();
            holder = {};
            QSqlDatabase::removeDatabase("bench-lock");
        } else {
            QProcess::execute(source, {qstrcmp(fault, "frozen") == 0 ? "thaw" : "start", server});
        }
        // Records are counted only after this recovery, since a unit may be shown while its record
        // is still waiting outside the database.
        restart(dir, data, url);

        const Shown shown = station.shown();
        const QHash<QString, int> ids = recordIds(server);
        int lost = 0;
        for (const QString &id : shown.done)
            lost += ids.contains(id) ? 0 : 1;
        // An id found three times adds 2. The count covers the whole table, so a record doubled in
        // one run shows up in the rows of later runs too, whereas lost concerns this run's units
        // alone.
        int doubled = 0;
        for (const int count : ids)
            doubled += count - 1;
        everShown += shown.done;
        totalLost += lost;
        std::printf("%-4d %-8s %8.1f %8.1f %6lld %6d %8d\n", run + 1, fault, faultMs / 1000.0, killMs / 1000.0,
                    qlonglong(shown.done.size()), lost, doubled);
        std::fflush(stdout);
    }
    const QHash<QString, int> ids = recordIds(server);
    int doubled = 0;
    int interrupted = 0;
    for (const int count : ids)
        doubled += count - 1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench-count");
        db.setHostName(server);
        db.setUserName("kennwerk");
        db.setDatabaseName("postgres");
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec("SELECT COUNT(*) FROM unit_results WHERE result = 'interrupted'") && query.next())
                interrupted = query.value(0).toInt();
        }
    }
    std::printf("\n%d runs: %lld units shown as done, %d lost, %d doubled; %lld records in all, %d of them interrupted "
                "(units cut off by the kill)\n",
                runs, qlonglong(everShown.size()), totalLost, doubled, qlonglong(ids.size()), interrupted);

    // No room: the station's files may grow by 512 kB only (a few units); the results go to PostgreSQL.
    const QString tight = dir.filePath("tight");
    QStringList ports;
    for (int p = 0; p < kPorts; ++p) {
        const QString link = QStringLiteral("full-%1").arg(p);
        if (!startSimulator(dir, link, {"--units", "50", "--unit-gap-ms", "300", "--serial-lsb", QString::number(30000 + p * 100)}))
            return 1;
        ports << dir.filePath(link);
    }
    StationRun full(dir, tight, ports, url, 512 * 1024);
    QElapsedTimer ran;
    ran.start();
    while (full.running() && ran.elapsed() < 300'000)
        full.pump(1000);
    // Must be read before interrupt(), after which the process has ended in either case.
    const bool stoppedItself = !full.running();
    if (!stoppedItself)
        full.interrupt();
    stopSimulators();
    // Gives records that were kept locally a chance to reach the database, so that a PASS counts
    // as missing only if recovery did not bring it back either.
    restart(dir, tight, url);
    const Shown shown = full.shown();
    const QHash<QString, int> after = recordIds(server);
    int passWithoutRecord = 0;
    for (const QString &id : shown.passed)
        passWithoutRecord += after.contains(id) ? 0 : 1;
    std::printf("File size limit 512 kB: %lld units shown as PASS, %d of them without a record; %d NOT RECORDED; the "
                "station %s (exit %d) after %.1f s\n",
                qlonglong(shown.passed.size()), passWithoutRecord, shown.notRecorded,
                stoppedItself ? "stopped by itself" : "was still running", shown.exitCode, ran.elapsed() / 1000.0);
    // Comes last because recordIds() needs the server running.
    QProcess::execute(source, {"teardown", base});
    return 0;
}
