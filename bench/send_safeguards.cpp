// Time of `kennwerk-cli send` with its read-back (the default), and with the backup before it too,
// against the send alone (--no-verify), on the paced simulated charger (19200 baud 8N1). Not a test:
// it prints the times and the ratios, which should stay at most 2.1 and 3.1.
//
//   bench_send_safeguards [--runs N] [--sim ZLT_SIM] [--cli KENNWERK_CLI]
#include "capsule.h"
#include "profile_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

/// Seconds of one command against a fresh paced charger; negative when it failed.
double timeSend(const QString &sim, const QString &cli, const QStringList &extra)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("tty"), word = dir.filePath("word"), file = dir.filePath("sent.pfl");
    if (!dir.isValid() || !writeFile(word, "benchxy\n") || !writeFile(file, kw::FormatProfileFile(kw::Capsule(), QString())))
        return -1;
    QProcess charger;
    charger.start(sim, {"--link", link, "--login-word-file", word, "--paced"});
    if (!charger.waitForReadyRead(10000))
        return -1;
    QStringList args{"send", file, "--port", link, "--login-word-file", word, "--quiet"};
    for (const QString &option : extra)
        args << QString(option).replace(QLatin1String("%DIR%"), dir.filePath("data"));
    QElapsedTimer clock;
    clock.start();
    QProcess send;
    send.start(cli, args);
    const bool finished = send.waitForFinished(120000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    charger.terminate();
    charger.waitForFinished(10000);
    return finished && send.exitCode() == 0 ? seconds : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    int runs = 5;
    QString sim = dir + QStringLiteral("/zlt-sim");
    QString cli = dir + QStringLiteral("/kennwerk-cli");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--sim"))
            sim = args[i + 1];
        else if (args[i] == QLatin1String("--cli"))
            cli = args[i + 1];
    }
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_send_safeguards [--runs N] [--sim PATH] [--cli PATH]\n");
        return 2;
    }
    // The whole command each time (login and logout included); the best of the runs, as the line is
    // paced and everything above it is noise of the machine.
    double alone = 1e9, readBack = 1e9, guarded = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double a = timeSend(sim, cli, {"--no-verify"});
        const double r = timeSend(sim, cli, {});
        const double g = timeSend(sim, cli, {"--backup", "%DIR%"});
        if (a < 0 || r < 0 || g < 0) {
            std::fprintf(stderr, "a send failed\n");
            return 1;
        }
        alone = std::min(alone, a);
        readBack = std::min(readBack, r);
        guarded = std::min(guarded, g);
    }
    std::printf("paced zlt-sim, best of %d runs\n", runs);
    std::printf("send alone (--no-verify):        %7.3f s\n", alone);
    std::printf("send with read-back (default):   %7.3f s   ratio %.2f (at most 2.1)\n", readBack, readBack / alone);
    std::printf("send with backup and read-back:  %7.3f s   ratio %.2f (at most 3.1)\n", guarded, guarded / alone);
    return 0;
}
