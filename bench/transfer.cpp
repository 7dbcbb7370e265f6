// Full profile send and receive against zlt-sim over a pseudo-terminal: wall time against the wire-time
// limit of the same bytes at 19200 baud 8N1, and the tool's CPU share. Not a test: it prints figures.
//
//   bench_transfer [ZLT_SIM]     (default: zlt-sim beside this program)
#include "capsule.h"
#include "charger_link.h"
#include "messages.h"
#include "qt_serial_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace kw;

namespace {

constexpr int kRuns = 5;
constexpr double kBitsPerByte = 10.0; // 8N1
constexpr double kBaud = 19200.0;

/// Times the process went to sleep: each is a wake-up later, the main cost of a paced transfer.
long sleeps()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class CountingChannel : public QtSerialChannel
{
public:
    using QtSerialChannel::QtSerialChannel;
    bool write(const QByteArray &bytes) override
    {
        written += bytes.size();
        return QtSerialChannel::write(bytes);
    }
    qint64 written = 0;
};

class QuietView : public LinkView
{
public:
    void setConnectedState(bool) override {}
    void setChargerType(const QString &) override {}
    void transferStarted(bool, int) override {}
    void transferProgress(int) override {}
    void transferFinished() override {}
};

class FailingMessages : public MessageSink
{
public:
    int ShowMessageByCode(int code, const QString &text, const QString &) override
    {
        std::fprintf(stderr, "message %d %s\n", code, qPrintable(text));
        ++count;
        return kAnswerAbort;
    }
    int count = 0;
};

struct Figures
{
    double wall = 0, cpu = 0;
    long sleeps = 0;
    qint64 bytes = 0;
    int exchanges = 0;
};

bool runSimulator(QProcess &sim, const QString &simPath, const QTemporaryDir &dir, bool paced)
{
    QStringList args{QStringLiteral("--link"), dir.filePath(paced ? "tty-paced" : "tty"), QStringLiteral("--login-word-file"),
                     dir.filePath("word"), QStringLiteral("--turnaround-ms"), QStringLiteral("0")};
    if (paced)
        args << QStringLiteral("--paced");
    sim.start(simPath, args);
    return sim.waitForReadyRead(5000);
}

Figures measure(const QString &device, bool send)
{
    Capsule capsule;
    CountingChannel channel(device);
    QuietView view;
    FailingMessages messages;
    ChargerLink link(capsule, channel, messages, view);
    link.setLoginWord("benchxy");
    qint64 received = 0;
    QObject::connect(&channel, &SerialChannel::bytesReceived, [&received](const QByteArray &b) { received += b.size(); });
    if (!link.connectCommand()) {
        std::fprintf(stderr, "no connection to %s\n", qPrintable(device));
        std::exit(1);
    }
    Figures f;
    const qint64 writtenBefore = channel.written;
    const qint64 receivedBefore = received;
    const double cpuBefore = cpuSeconds();
    const long sleepsBefore = sleeps();
    QElapsedTimer wall;
    wall.start();
    link.SendReceiveProfile(send);
    f.wall = wall.nsecsElapsed() / 1e9;
    f.cpu = cpuSeconds() - cpuBefore;
    f.sleeps = sleeps() - sleepsBefore;
    f.bytes = (channel.written - writtenBefore) + (received - receivedBefore);
    f.exchanges = send ? 160 : 164;
    link.disconnectCommand();
    if (messages.count > 0)
        std::exit(1);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString simPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + QStringLiteral("/zlt-sim");
    QTemporaryDir dir;
    QFile word(dir.filePath("word"));
    if (!word.open(QIODevice::WriteOnly) || word.write("benchxy\n") != 8)
        return 1;
    word.close();

    QProcess paced, unpaced;
    if (!runSimulator(paced, simPath, dir, true) || !runSimulator(unpaced, simPath, dir, false)) {
        std::fprintf(stderr, "zlt-sim did not start (%s)\n", qPrintable(simPath));
        return 1;
    }
    std::printf("Paced simulator (19200 baud 8N1, zero turnaround), %d runs each\n", kRuns);
    std::printf("%-8s %4s %9s %9s %9s %7s %8s %15s\n", "transfer", "run", "bytes", "wall s", "wire s", "ratio", "cpu %",
                "sleeps/exchange");
    for (bool send : {true, false}) {
        double worst = 0;
        double worstCpu = 0;
        for (int run = 1; run <= kRuns; ++run) {
            const Figures f = measure(dir.filePath("tty-paced"), send);
            const double wire = f.bytes * kBitsPerByte / kBaud;
            worst = std::max(worst, f.wall / wire);
            worstCpu = std::max(worstCpu, 100.0 * f.cpu / f.wall);
            std::printf("%-8s %4d %9lld %9.3f %9.3f %7.3f %7.2f%% %15.2f\n", send ? "send" : "receive", run, f.bytes, f.wall,
                        wire, f.wall / wire, 100.0 * f.cpu / f.wall, double(f.sleeps) / f.exchanges);
        }
        std::printf("%-8s worst ratio %.3f (limit 1.03), worst cpu %.2f%% (limit 1%%)\n", send ? "send" : "receive", worst,
                    worstCpu);
    }
    std::printf("\nUnpaced simulator: software time per exchange\n");
    for (bool send : {true, false}) {
        const Figures f = measure(dir.filePath("tty"), send);
        std::printf("%-8s %d exchanges in %.3f s: %.3f ms per exchange, cpu %.2f%%\n", send ? "send" : "receive", f.exchanges,
                    f.wall, 1000.0 * f.wall / f.exchanges, 100.0 * f.cpu / f.wall);
    }
    {
        // A connected link that does nothing must cost nothing.
        Capsule capsule;
        QtSerialChannel channel(dir.filePath("tty"));
        QuietView view;
        FailingMessages messages;
        ChargerLink link(capsule, channel, messages, view);
        link.setLoginWord("benchxy");
        link.connectCommand();
        const double before = cpuSeconds();
        QEventLoop idle;
        QTimer::singleShot(5000, &idle, &QEventLoop::quit);
        idle.exec();
        std::printf("\nConnected and idle for 5 s: %.1f ms CPU\n", 1000.0 * (cpuSeconds() - before));
        link.disconnectCommand();
    }
    paced.terminate();
    unpaced.terminate();
    paced.waitForFinished(3000);
    unpaced.waitForFinished(3000);
    return 0;
}
