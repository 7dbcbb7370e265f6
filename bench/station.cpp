// kennwerk-cli station against paced simulators (19200 baud), each a line of units that come and go:
// the wall time of 4 ports x 5 units against 1 port x 5 units, the station's CPU share, and a run whose
// PostgreSQL database is stopped and started twice while units are recorded (no record may be lost or
// doubled). Not a test: it prints figures.
//
//   bench_station [--units N] [--gap-ms MS] [--no-postgres]     (zlt-sim and kennwerk-cli beside it)
#include "detached_simulators.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <vector>


namespace {

using bench::startSimulator;
using bench::stopSimulators;
using bench::tool;

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct RunFigures
{
    double wall = 0; ///< from the start to the last unit's record
    double cpu = 0;  ///< the station process, all of its run
    int passed = 0;
    int other = 0;
};

/// One station run on ports ports with units units each; during() runs while it waits (the outage).
RunFigures runStation(const QTemporaryDir &dir, int ports, int units, int gapMs, const QString &results,
                      const std::function<void(int passed)> &during = {})
{
    QStringList args{"station", dir.filePath("line.pfl"), "--login-word-file", dir.filePath("word"), "--json",
                     "--results", results};
    for (int p = 0; p < ports; ++p) {
        const QString link = QStringLiteral("tty%1-%2").arg(ports).arg(p);
        if (!startSimulator(dir, link, {"--units", QString::number(units), "--unit-gap-ms", QString::number(gapMs), "--serial-lsb",
                                        QString::number(1000 * (p + 1) + ports * 100)})) {
            std::fprintf(stderr, "zlt-sim did not start\n");
            std::exit(1);
        }
        args << "--port" << dir.filePath(link);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    QProcess station;
    station.setProcessEnvironment(environment);
    const double cpuBefore = childCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    station.start(tool("kennwerk-cli"), args);
    RunFigures f;
    QByteArray pending;
    while (f.passed + f.other < ports * units && wall.elapsed() < 600'000) {
        station.waitForReadyRead(200);
        pending += station.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QByteArray line = pending.left(nl);
            if (!line.contains("\"event\":\"unit\""))
                continue;
            (line.contains("\"result\":\"pass\"") ? f.passed : f.other)++;
            if (during)
                during(f.passed + f.other);
        }
        if (station.state() != QProcess::Running)
            break;
    }
    f.wall = wall.nsecsElapsed() / 1e9;
    ::kill(pid_t(station.processId()), SIGINT);
    station.waitForFinished(60'000);
    f.cpu = childCpuSeconds() - cpuBefore;
    stopSimulators();
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int units = 5;
    int gapMs = 1500;
    bool postgres = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--units" && i + 1 < argc)
            units = std::atoi(argv[++i]);
        else if (arg == "--gap-ms" && i + 1 < argc)
            gapMs = std::atoi(argv[++i]);
        else if (arg == "--no-postgres")
            postgres = false;
    }
    std::atexit(stopSimulators);
    QTemporaryDir dir;
    QFile word(dir.filePath("word"));
    if (!word.open(QIODevice::WriteOnly) || word.write("benchxy\n") != 8)
        return 1;
    word.close();
    if (!QFile::copy(tool("default.ini"), dir.filePath("line.pfl")))
        return 1;

    std::printf("Paced simulators (19200 baud), %d units per port, %d ms between units\n", units, gapMs);
    const QString sqlite = "sqlite:" + dir.filePath("results.sqlite");
    const RunFigures one = runStation(dir, 1, units, gapMs, sqlite);
    const RunFigures four = runStation(dir, 4, units, gapMs, sqlite);
    std::printf("%-8s %6s %6s %8s %8s\n", "ports", "pass", "other", "wall s", "cpu %");
    for (const auto &[name, f] : {std::pair{"1", one}, std::pair{"4", four}})
        std::printf("%-8s %6d %6d %8.2f %7.2f%%\n", name, f.passed, f.other, f.wall, 100.0 * f.cpu / f.wall);
    std::printf("4 ports against 1: %.3f x the wall time (limit 1.15); cpu %.2f%% of one core (limit 10%%)\n",
                four.wall / one.wall, 100.0 * four.cpu / four.wall);

    if (!postgres)
        return 0;
    // A throwaway PostgreSQL server, stopped and started twice while the units are recorded.
    const QString script = QCoreApplication::applicationDirPath() + "/../../tests/support/test_postgres.sh";
    const QString source = QFile::exists(script) ? script : QStringLiteral(KENNWERK_SOURCE_DIR "/tests/support/test_postgres.sh");
    // The server runs as an unprivileged user when this runs as root: it must reach its folder.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
    const QString base = dir.filePath("pg");
    if (QProcess::execute(source, {"setup", base}) != 0) {
        std::fprintf(stderr, "no PostgreSQL server for the outage run\n");
        return 1;
    }
    const QString url = "postgresql://kennwerk@/postgres?host=" + base + "/outage";
    int outages = 0;
    bool down = false;
    const RunFigures outage = runStation(dir, 4, units, gapMs, url, [&](int ended) {
        // Down after the 3rd and the 11th unit, up again after the 6th and the 14th.
        if (!down && outages < 2 && ended >= (outages == 0 ? 3 : 11)) {
            QProcess::execute(source, {"stop", base + "/outage"});
            down = true;
            ++outages;
        } else if (down && ended >= (outages == 1 ? 6 : 14)) {
            QProcess::execute(source, {"start", base + "/outage"});
            down = false;
        }
    });
    if (down)
        QProcess::execute(source, {"start", base + "/outage"});
    // The station's last act was to forward what waited; it has ended.
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL");
    db.setHostName(base + "/outage");
    db.setUserName("kennwerk");
    db.setDatabaseName("postgres");
    int rows = 0;
    QSet<QString> ids;
    if (db.open()) {
        QSqlQuery query(db);
        if (query.exec("SELECT record_id FROM unit_results")) {
            while (query.next()) {
                ++rows;
                ids.insert(query.value(0).toString());
            }
        }
    }
    std::printf("\nPostgreSQL stopped and started %d times during 4 x %d units: %d units ended, %d rows, %lld distinct "
                "(lost %d, doubled %d)\n",
                outages, units, outage.passed + outage.other, rows, qlonglong(ids.size()),
                outage.passed + outage.other - int(ids.size()), rows - int(ids.size()));
    db.close();
    QProcess::execute(source, {"teardown", base});
    return 0;
}
