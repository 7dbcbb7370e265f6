// What the line costs, against zlt-sim on a paced line (19200 baud): how soon `kennwerk-cli send`
// ends after a charger stops answering (from its last byte), what 1 % corrupted bytes each way cost
// against a clean line (median of the runs, with 0 and 30 ms turnaround), and how many `info` runs get
// the identity at 3 % corrupted bytes each way. Not a test: it prints figures.
//
//   bench_link_timing [--runs N] [--jobs J] [--only silent|noise|login]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct Run
{
    int exitCode = -1;
    qint64 wallMs = 0;      ///< the command, from start to exit
    qint64 afterLastMs = -1; ///< from the charger's last byte to the command's exit
    QByteArray err;
};

struct Tools
{
    QString sim;
    QString cli;
};

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

/// The time of the charger's last byte, in the simulator's clock (ms since it started).
qint64 lastReplyAt(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 last = -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("dir")).toString() == QLatin1String("out"))
            last = o.value(QStringLiteral("t_ms")).toInteger();
    }
    return last;
}

/// One command against a fresh simulated charger with simArgs; command "send" sends profile (a
/// profile the charger does not hold yet), with a backup and the read-back.
Run runOnce(const Tools &tools, const QString &command, const QStringList &simArgs, const QByteArray &profile = {})
{
    Run run;
    QTemporaryDir dir;
    const QString link = dir.filePath("tty"), word = dir.filePath("word"), log = dir.filePath("log.json");
    const QString file = dir.filePath("send.pfl");
    if (!dir.isValid() || !writeFile(word, "benchxy\n") || !writeFile(file, profile))
        return run;
    QProcess charger;
    QElapsedTimer simClock;
    simClock.start();
    charger.start(tools.sim, QStringList{"--link", link, "--login-word-file", word, "--paced", "--log", log} + simArgs);
    if (!charger.waitForReadyRead(60000))
        return run;
    QStringList args;
    if (command == QLatin1String("send"))
        args = {"send", file, "--backup", dir.filePath("backups")};
    else
        args = {command};
    args << "--port" << link << "--login-word-file" << word << "--quiet";
    QProcess cli;
    QElapsedTimer wall;
    wall.start();
    cli.start(tools.cli, args);
    if (!cli.waitForFinished(1800000)) {
        cli.kill();
        cli.waitForFinished();
    }
    run.wallMs = wall.elapsed();
    const qint64 endedAt = simClock.elapsed();
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.err = cli.readAllStandardError();
    charger.terminate();
    charger.waitForFinished(10000);
    // The simulator's clock starts a little after ours: the figure is, if anything, a little high.
    const qint64 last = lastReplyAt(log);
    if (last >= 0)
        run.afterLastMs = endedAt - last;
    return run;
}

/// The simulated charger's own profile, with a value changed: a send that writes every row.
QByteArray profileToSend(const Tools &tools)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("tty"), word = dir.filePath("word"), start = dir.filePath("start.pfl");
    writeFile(word, "benchxy\n");
    QProcess charger;
    charger.start(tools.sim, {"--link", link, "--login-word-file", word});
    if (!charger.waitForReadyRead(60000))
        return {};
    QProcess receive;
    receive.start(tools.cli, {"receive", "--port", link, "--login-word-file", word, "--quiet", "-o", start});
    receive.waitForFinished(120000);
    charger.terminate();
    charger.waitForFinished(10000);
    QFile in(start);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray profile = in.readAll();
    profile.replace("Batterie_Nennspannung=48", "Batterie_Nennspannung=24");
    return profile;
}

std::vector<Run> runMany(int runs, int jobs, const std::function<Run(int)> &one)
{
    std::vector<Run> results(static_cast<std::size_t>(runs));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) {
        workers.emplace_back([&] {
            for (int i = next++; i < runs; i = next++)
                results[std::size_t(i)] = one(i);
        });
    }
    for (std::thread &w : workers)
        w.join();
    return results;
}

qint64 median(std::vector<qint64> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void silentCharger(const Tools &tools, const QByteArray &profile)
{
    // Frames after the login: the login get and six identity gets, the backup's 164 gets, the download
    // start, 158 sets, the download end, the read-back's 164 gets.
    struct Case
    {
        const char *name;
        const char *command;
        int after;
    };
    const Case cases[] = {{"identity (info)", "info", 3},     {"backup", "send", 7 + 60},
                          {"send", "send", 7 + 164 + 1 + 60}, {"download end", "send", 7 + 164 + 1 + 158},
                          {"read-back", "send", 7 + 164 + 1 + 158 + 1 + 40}};
    std::printf("A charger silent from frame N (real 400 ms reply time-out):\n");
    for (const Case &c : cases) {
        const Run run =
            runOnce(tools, QString::fromLatin1(c.command), {"--fault", QStringLiteral("silent-after=%1").arg(c.after)}, profile);
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        std::printf("  %-16s exit %d, %5.2f s after the charger's last byte (command %.1f s): %s\n", c.name, run.exitCode,
                    run.afterLastMs / 1000.0, run.wallMs / 1000.0, lines.value(0).left(150).constData());
    }
}

void noise(const Tools &tools, const QByteArray &profile, int runs, int jobs)
{
    std::printf("A paced send with backup and read-back, median of %d runs:\n", runs);
    for (int turnaround : {0, 30}) {
        qint64 clean = 0;
        for (double rate : {0.0, 0.01}) {
            const std::vector<Run> results = runMany(runs, jobs, [&](int i) {
                QStringList sim{"--turnaround-ms", QString::number(turnaround), "--seed", QString::number(i + 1)};
                if (rate > 0)
                    sim << "--fault" << QStringLiteral("corrupt=%1").arg(rate) << "--fault" << QStringLiteral("corrupt-in=%1").arg(rate);
                return runOnce(tools, QStringLiteral("send"), sim, profile);
            });
            std::vector<qint64> walls;
            int proven = 0;
            for (const Run &r : results) {
                walls.push_back(r.wallMs);
                proven += r.exitCode == 0;
            }
            const qint64 m = median(walls);
            if (rate == 0)
                clean = m;
            std::printf("  turnaround %2d ms, %.0f %% corrupted each way: median %.2f s, max %.2f s, %d of %d proven%s\n",
                        turnaround, rate * 100, m / 1000.0, *std::max_element(walls.begin(), walls.end()) / 1000.0, proven,
                        runs, rate > 0 ? qPrintable(QStringLiteral(", %1 x clean").arg(double(m) / clean, 0, 'f', 2)) : "");
        }
    }
}

void login(const Tools &tools, int runs, int jobs)
{
    const std::vector<Run> results = runMany(runs, jobs, [&](int i) {
        return runOnce(tools, QStringLiteral("info"),
                       {"--fault", "corrupt=0.03", "--fault", "corrupt-in=0.03", "--seed", QString::number(i + 1)});
    });
    int identified = 0;
    std::vector<qint64> walls;
    for (const Run &r : results) {
        identified += r.exitCode == 0;
        walls.push_back(r.wallMs);
    }
    std::printf("info at 3 %% corrupted bytes each way: %d of %d got the identity (%.1f %%), median %.2f s\n", identified,
                runs, 100.0 * identified / runs, median(walls) / 1000.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    Tools tools{dir + QStringLiteral("/zlt-sim"), dir + QStringLiteral("/kennwerk-cli")};
    int runs = 50;
    int jobs = 4;
    QString only;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--jobs"))
            jobs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
    }
    if (runs < 1 || jobs < 1) {
        std::fprintf(stderr, "usage: bench_link_timing [--runs N] [--jobs J] [--only silent|noise|login]\n");
        return 2;
    }
    const QByteArray profile = profileToSend(tools);
    if (profile.isEmpty()) {
        std::fprintf(stderr, "bench_link_timing: no profile from the simulated charger\n");
        return 1;
    }
    if (only.isEmpty() || only == QLatin1String("silent"))
        silentCharger(tools, profile);
    if (only.isEmpty() || only == QLatin1String("noise"))
        noise(tools, profile, runs, jobs);
    if (only.isEmpty() || only == QLatin1String("login"))
        login(tools, runs * 2, jobs);
    return 0;
}
