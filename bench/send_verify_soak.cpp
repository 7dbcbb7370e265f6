// Soak of `kennwerk-cli send` (which reads back) against zlt-sim on a line that corrupts (or loses,
// --kind drop) a share of the bytes in both directions (the charger's replies and the tool's
// requests), one seed per run. Not a test: it prints counts. What must hold: no run exits 0 while the
// charger's profile differs from the file.
//
//   bench_send_verify_soak [--runs N] [--jobs J] [--rate R] [--kind corrupt|drop] [--sim ZLT_SIM] [--cli KENNWERK_CLI]
#include "capsule.h"
#include "profile_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace kw;

namespace {

struct Outcome
{
    int exitCode = -1;
    bool differs = false; ///< the charger's profile after the run is not the file's
    bool ran = false;
    QByteArray err; ///< the command's standard error, for a run that failed
};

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

Outcome runOnce(const QString &sim, const QString &cli, const QString &kind, double rate, const QByteArray &profile, int seed)
{
    Outcome o;
    QTemporaryDir dir;
    const QString link = dir.filePath("tty"), word = dir.filePath("word"), dump = dir.filePath("dump.pfl");
    const QString file = dir.filePath("sent.pfl");
    if (!dir.isValid() || !writeFile(word, "soakxyz\n") || !writeFile(file, profile))
        return o;
    const QString r = QString::number(rate);
    QProcess charger;
    charger.start(sim, {"--link", link, "--login-word-file", word, "--dump-profile", dump, "--fault", kind + "=" + r,
                        "--fault", kind + "-in=" + r, "--seed", QString::number(seed)});
    // Many runs start at once: the simulator may take a while to say that it is ready.
    if (!charger.waitForReadyRead(60000))
        return o;
    QProcess send;
    // The simulator answers on a local pseudo-terminal within milliseconds: a short reply time-out
    // makes the runs that lose frames end sooner, and changes nothing else.
    send.start(cli, {"send", file, "--port", link, "--login-word-file", word, "--quiet", "--reply-timeout",
                     "100"});
    if (!send.waitForFinished(600000)) {
        send.kill();
        send.waitForFinished();
    }
    o.exitCode = send.exitStatus() == QProcess::NormalExit ? send.exitCode() : -1;
    if (o.exitCode != 0)
        o.err = send.readAllStandardError();
    charger.terminate(); // writes the charger's active profile to the dump
    charger.waitForFinished(10000);
    o.differs = readFile(dump) != profile;
    o.ran = true;
    return o;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    int runs = 1000;
    int jobs = 8;
    double rate = 0.01;
    QString kind = QStringLiteral("corrupt");
    QString sim = dir + QStringLiteral("/zlt-sim");
    QString cli = dir + QStringLiteral("/kennwerk-cli");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--jobs"))
            jobs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rate"))
            rate = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--kind"))
            kind = args[i + 1];
        else if (args[i] == QLatin1String("--sim"))
            sim = args[i + 1];
        else if (args[i] == QLatin1String("--cli"))
            cli = args[i + 1];
    }
    if (runs < 1 || jobs < 1 || rate < 0 || rate > 1 || (kind != QLatin1String("corrupt") && kind != QLatin1String("drop"))) {
        std::fprintf(stderr, "usage: bench_send_verify_soak [--runs N] [--jobs J] [--rate R] [--kind corrupt|drop] [--sim PATH] "
                             "[--cli PATH]\n");
        return 2;
    }
    // Every writable row differs from the charger's starting profile (the built-in one).
    Capsule profile;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (profile.GetNextPar(hi, lo, hi, lo)) {
        if (profile.GetStatusOfPar(hi, lo) == -1)
            profile.PutDataToCapsule(hi, lo, profile.GetDataFromCapsule(hi, lo) + 1);
    }
    Capsule roundTripped;
    QString comment;
    ReadProfileText(roundTripped, comment, FormatProfileFile(profile, QString()));
    const QByteArray file = FormatProfileFile(roundTripped, QString());

    std::vector<Outcome> outcomes(static_cast<std::size_t>(runs));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) {
        workers.emplace_back([&] {
            for (int i = next++; i < runs; i = next++)
                outcomes[std::size_t(i)] = runOnce(sim, cli, kind, rate, file, i + 1);
        });
    }
    for (std::thread &w : workers)
        w.join();
    int exit0 = 0, exit1 = 0, other = 0, differs = 0, falseSuccess = 0, notRun = 0;
    for (const Outcome &o : outcomes) {
        notRun += !o.ran;
        exit0 += o.exitCode == 0;
        exit1 += o.exitCode == 1;
        other += o.ran && o.exitCode != 0 && o.exitCode != 1;
        differs += o.differs;
        falseSuccess += o.exitCode == 0 && o.differs;
    }
    // What the failed runs said: the seed and the command's last lines.
    int listed = 0;
    for (std::size_t i = 0; i < outcomes.size() && listed < 10; ++i) {
        if (!outcomes[i].ran || outcomes[i].exitCode == 0)
            continue;
        ++listed;
        const QList<QByteArray> lines = outcomes[i].err.trimmed().split('\n');
        std::printf("seed %zu failed (exit %d): %s\n", i + 1, outcomes[i].exitCode,
                    lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(" | ").constData());
    }
    std::printf("send (reading back) against zlt-sim, %d seeded runs, %.2f %% of the bytes %s each way\n", runs, 100 * rate,
                kind == QLatin1String("drop") ? "lost" : "corrupted");
    std::printf("exit 0 with the charger holding the file: %d (%.1f %%)\n", exit0 - falseSuccess,
                100.0 * (exit0 - falseSuccess) / runs);
    std::printf("exit 0: %d, exit 1: %d, other: %d, not started: %d\n", exit0, exit1, other, notRun);
    std::printf("runs that left the charger's profile different from the file: %d\n", differs);
    std::printf("exited 0 while the charger's profile differs from the file: %d\n", falseSuccess);
    return 0;
}
