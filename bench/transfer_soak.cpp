// Soak of kennwerk-cli against zlt-sim on a noisy line: seeded runs of send, receive and verify, with a
// share of the charger's reply bytes corrupted, then dropped. Not a test: it prints counts.
//
//   bench_transfer_soak [--runs N] [--jobs J] [--rate R] [--sim ZLT_SIM] [--cli KENNWERK_CLI]
//
// Per fault (corrupt, drop) and command, N runs with seeds 1..N, J at a time (the runs mostly wait
// for time-outs, so more jobs than cores is fine). What must hold:
//   - no run exits 0 while the charger's profile (send) or the written file (receive) differs from
//     what it should be, and no verify exits 0 for a file that differs from the charger;
//   - no receive that fails changes the file it was given;
//   - at least 99 % of the runs succeed.
#include "capsule.h"
#include "profile_file.h"
#include "value_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace kw;

namespace {

const QByteArray kWord = QByteArrayLiteral("soakxyz");

enum class Command { Send, Receive, Verify };
const char *name(Command c) { return c == Command::Send ? "send" : c == Command::Receive ? "receive" : "verify"; }

struct Outcome
{
    bool success = false;
    bool falseSuccess = false;  ///< exit 0 although the result differs from the charger's
    bool fileChanged = false;   ///< a failed receive changed its file
    int exitCode = -1;
    double seconds = 0;
    QString why;                ///< for a run that did not succeed: the last line the CLI said
};

/// The profiles the runs work with, as files round-tripped through the reader, so that the charger and
/// the command line start from exactly the same rows.
struct Profiles
{
    QByteArray defaults;   ///< the built-in profile
    QByteArray onCharger;  ///< every writable row differs from defaults
    Capsule chargerRows;
};

Profiles makeProfiles()
{
    Profiles p;
    p.defaults = FormatProfileFile(Capsule(), QString());
    Capsule shifted;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (shifted.GetNextPar(hi, lo, hi, lo)) {
        if (shifted.GetStatusOfPar(hi, lo) == -1)
            shifted.PutDataToCapsule(hi, lo, shifted.GetDataFromCapsule(hi, lo) + 1);
    }
    QString comment;
    ReadProfileText(p.chargerRows, comment, FormatProfileFile(shifted, QString()));
    p.onCharger = FormatProfileFile(p.chargerRows, QString());
    return p;
}

/// The charger profile with one writable row (picked by seed) changed: what a verify must catch.
QByteArray withOneRowChanged(const Capsule &rows, int seed, QString *key)
{
    Capsule changed = rows;
    QList<std::pair<std::uint8_t, std::uint8_t>> writable;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (changed.GetNextPar(hi, lo, hi, lo)) {
        if (changed.GetStatusOfPar(hi, lo) == -1)
            writable.append({hi, lo});
    }
    const auto [h, l] = writable.at(seed % writable.size());
    changed.PutDataToCapsule(h, l, changed.GetDataFromCapsule(h, l) + changed.GetScaleOfPar(h, l));
    *key = changed.GetTextOfProperty(h, l);
    return FormatProfileFile(changed, QString());
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct Setup
{
    QString sim, cli, fault;
    double rate = 0.01;
    const Profiles *profiles = nullptr;
};

Outcome runOnce(const Setup &setup, Command command, int seed)
{
    Outcome o;
    QTemporaryDir dir;
    const QString link = dir.filePath("tty"), word = dir.filePath("word"), dump = dir.filePath("dump.pfl");
    const QString chargerFile = dir.filePath("charger.pfl");
    if (!dir.isValid() || !writeFile(word, kWord + "\n") || !writeFile(chargerFile, setup.profiles->onCharger)) {
        o.why = QStringLiteral("no temporary folder");
        return o;
    }
    QProcess sim;
    sim.start(setup.sim, {"--link", link, "--login-word-file", word, "--profile", chargerFile, "--dump-profile", dump,
                          "--fault", QStringLiteral("%1=%2").arg(setup.fault).arg(setup.rate), "--seed",
                          QString::number(seed)});
    if (!sim.waitForReadyRead(10000)) {
        o.why = QStringLiteral("zlt-sim did not start");
        return o;
    }

    QStringList args;
    QString file, changedKey;
    QByteArray before;
    bool differingFile = false;
    switch (command) {
    case Command::Send:
        file = dir.filePath("defaults.pfl");
        writeFile(file, setup.profiles->defaults);
        args = {"send", file};
        break;
    case Command::Receive:
        file = dir.filePath("received.pfl");
        before = FormatProfileFile(Capsule(), QStringLiteral("the file before the receive"));
        writeFile(file, before);
        args = {"receive", "-o", file};
        break;
    case Command::Verify:
        file = dir.filePath("verify.pfl");
        differingFile = seed % 2 == 0;
        writeFile(file, differingFile ? withOneRowChanged(setup.profiles->chargerRows, seed, &changedKey)
                                      : setup.profiles->onCharger);
        args = {"verify", file};
        break;
    }
    args << "--port" << link << "--login-word-file" << word << "--quiet";

    QElapsedTimer clock;
    clock.start();
    QProcess cli;
    cli.start(setup.cli, args);
    if (!cli.waitForFinished(600000)) {
        cli.kill();
        cli.waitForFinished();
    }
    o.seconds = clock.nsecsElapsed() / 1e9;
    o.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    const QByteArray out = cli.readAllStandardOutput();
    const QList<QByteArray> errLines = cli.readAllStandardError().trimmed().split('\n');
    o.why = QString::fromUtf8(errLines.last());

    sim.terminate(); // writes the charger's active profile to the dump
    sim.waitForFinished(10000);
    const QByteArray charger = readFile(dump);

    const bool ok = o.exitCode == 0;
    switch (command) {
    case Command::Send:
        o.success = ok && charger == setup.profiles->defaults;
        o.falseSuccess = ok && charger != setup.profiles->defaults;
        break;
    case Command::Receive: {
        const QByteArray received = readFile(file);
        o.success = ok && received == charger;
        o.falseSuccess = ok && received != charger;
        o.fileChanged = !ok && received != before;
        break;
    }
    case Command::Verify:
        if (differingFile) {
            const bool named = out.contains(changedKey.toUtf8() + '\t') && out.contains("1 property differs")
                               && !out.contains("not read");
            o.success = o.exitCode == 1 && named;
            o.falseSuccess = ok;
            if (o.exitCode == 1 && !named)
                o.why = QStringLiteral("the changed row was not the one difference reported");
        } else {
            o.success = ok;
        }
        break;
    }
    if (o.success)
        o.why.clear();
    return o;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    int runs = 200;
    int jobs = 8;
    Setup base;
    base.sim = dir + QStringLiteral("/zlt-sim");
    base.cli = dir + QStringLiteral("/kennwerk-cli");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--jobs"))
            jobs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rate"))
            base.rate = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--sim"))
            base.sim = args[i + 1];
        else if (args[i] == QLatin1String("--cli"))
            base.cli = args[i + 1];
    }
    if (runs < 1 || jobs < 1 || base.rate < 0 || base.rate > 1) {
        std::fprintf(stderr, "usage: bench_transfer_soak [--runs N] [--jobs J] [--rate R] [--sim PATH] [--cli PATH]\n");
        return 2;
    }
    const Profiles profiles = makeProfiles();
    base.profiles = &profiles;

    std::printf("kennwerk-cli against zlt-sim, %d seeded runs per line, %d at a time, %.1f %% of the reply bytes\n\n",
                runs, jobs, 100 * base.rate);
    std::printf("%-8s %-8s %5s %8s %8s %14s %13s %9s %9s\n", "fault", "command", "runs", "success", "share",
                "exit 0, wrong", "file changed", "mean s", "max s");
    int allRuns = 0, allSuccess = 0, allFalse = 0, allChanged = 0;
    QStringList failures;
    for (const char *fault : {"corrupt", "drop"}) {
        for (Command command : {Command::Send, Command::Receive, Command::Verify}) {
            Setup setup = base;
            setup.fault = QString::fromLatin1(fault);
            std::vector<Outcome> outcomes(static_cast<std::size_t>(runs));
            std::atomic<int> next{0};
            std::vector<std::thread> workers;
            for (int j = 0; j < jobs; ++j) {
                workers.emplace_back([&] {
                    for (int i = next++; i < runs; i = next++)
                        outcomes[std::size_t(i)] = runOnce(setup, command, i + 1);
                });
            }
            for (std::thread &w : workers)
                w.join();
            int success = 0, falseSuccess = 0, changed = 0;
            double total = 0, longest = 0;
            for (int i = 0; i < runs; ++i) {
                const Outcome &o = outcomes[std::size_t(i)];
                success += o.success;
                falseSuccess += o.falseSuccess;
                changed += o.fileChanged;
                total += o.seconds;
                longest = std::max(longest, o.seconds);
                if (!o.success)
                    failures << QStringLiteral("%1 %2 seed %3: exit %4: %5").arg(fault, name(command)).arg(i + 1).arg(o.exitCode).arg(o.why);
            }
            std::printf("%-8s %-8s %5d %8d %7.1f%% %14d %13d %9.2f %9.2f\n", fault, name(command), runs, success,
                        100.0 * success / runs, falseSuccess, changed, total / runs, longest);
            std::fflush(stdout);
            allRuns += runs;
            allSuccess += success;
            allFalse += falseSuccess;
            allChanged += changed;
        }
    }
    std::printf("\nall: %d runs, %d succeeded (%.2f %%), %d exited 0 with a wrong result, %d failed receives changed "
                "their file\n",
                allRuns, allSuccess, 100.0 * allSuccess / allRuns, allFalse, allChanged);
    if (!failures.isEmpty()) {
        std::printf("\nruns that did not succeed:\n");
        for (const QString &f : failures)
            std::printf("  %s\n", qPrintable(f));
    }
    return 0;
}
