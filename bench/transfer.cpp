// Full profile send and receive against zlt-sim over a pseudo-terminal: wall time against the wire-time
// limit of the same bytes at 19200 baud 8N1, and the tool's CPU share, for the ways a line hands the
// replies on: byte by byte, in pieces of a 16550's 14-byte FIFO, and whole after a USB adapter's latency
// timer (1 ms with low latency, 16 ms without). Not a test: it prints figures.
//
//   bench_transfer [ZLT_SIM]     (default: zlt-sim beside this program)
#include "capsule.h"
#include "charger_link.h"
#include "run_task.h"
#include "messages.h"
#include "qt_serial_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <sys/resource.h>
#include <vector>

using namespace kw;

namespace {

constexpr int kRuns = 3;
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

/// How the paced simulator hands its replies to the tool.
struct Delivery
{
    const char *name;
    const char *link;
    QStringList options;
};

const Delivery kDeliveries[] = {
    {"per byte", "tty-byte", {}},
    {"uart-fifo 14", "tty-fifo", {QStringLiteral("--uart-fifo"), QStringLiteral("14")}},
    {"latency=1", "tty-lat1", {QStringLiteral("--fault"), QStringLiteral("latency=1")}},
    {"latency=16", "tty-lat16", {QStringLiteral("--fault"), QStringLiteral("latency=16")}},
};

/// The detached simulators, stopped when the program ends.
std::vector<qint64> sims;

void stopSimulators()
{
    for (qint64 pid : sims) {
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }
}

/// Starts a simulator detached, with its output in a file: a child watched through pipes and a process
/// descriptor would add those to every poll of the measured process, which the tool never has.
bool runSimulator(qint64 &pid, const QString &simPath, const QTemporaryDir &dir, const QString &link,
                  const QStringList &options)
{
    QProcess sim;
    sim.setProgram(simPath);
    sim.setArguments(QStringList{QStringLiteral("--link"), dir.filePath(link), QStringLiteral("--login-word-file"),
                                 dir.filePath("word"), QStringLiteral("--turnaround-ms"), QStringLiteral("0")}
                     + options);
    const QString output = dir.filePath(link + QStringLiteral(".out"));
    sim.setStandardOutputFile(output);
    sim.setStandardErrorFile(dir.filePath(link + QStringLiteral(".err")));
    if (!sim.startDetached(&pid))
        return false;
    // The simulator names its link on standard output once the link is there.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QFile announced(output);
        if (announced.open(QIODevice::ReadOnly) && announced.readAll().contains('\n'))
            return true;
        QThread::msleep(10);
    }
    return false;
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
    if (!RunTask(link.connectCommand())) {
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
    if (send) {
        const Capsule rows = capsule;
        RunTask(link.SendRows(rows));
    } else {
        RunTask(link.ReceiveRowsInto(capsule));
    }
    f.wall = wall.nsecsElapsed() / 1e9;
    f.cpu = cpuSeconds() - cpuBefore;
    f.sleeps = sleeps() - sleepsBefore;
    f.bytes = (channel.written - writtenBefore) + (received - receivedBefore);
    f.exchanges = send ? 160 : 164;
    RunTask(link.disconnectCommand());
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

    sims.assign(1 + std::size(kDeliveries), 0);
    std::atexit(stopSimulators); // also when a measurement gives up
    bool started = runSimulator(sims[0], simPath, dir, QStringLiteral("tty"), {});
    for (std::size_t i = 0; i < std::size(kDeliveries); ++i) {
        const Delivery &d = kDeliveries[i];
        started = started
                  && runSimulator(sims[i + 1], simPath, dir, QString::fromLatin1(d.link),
                                  QStringList{QStringLiteral("--paced")} + d.options);
    }
    if (!started) {
        std::fprintf(stderr, "zlt-sim did not start (%s)\n", qPrintable(simPath));
        return 1;
    }
    std::printf("Paced simulator (19200 baud 8N1, zero turnaround), %d runs each; ratio and cpu: worst run\n", kRuns);
    std::printf("%-13s %-8s %7s %8s %8s %7s %7s %14s %15s\n", "delivery", "transfer", "bytes", "wire s", "wall s",
                "ratio", "cpu %", "ms/exch > wire", "sleeps/exchange");
    // Mean wall time of each delivery and transfer, for the latency comparison below.
    double meanWall[std::size(kDeliveries)][2] = {};
    for (std::size_t i = 0; i < std::size(kDeliveries); ++i) {
        const Delivery &d = kDeliveries[i];
        for (bool send : {true, false}) {
            double worst = 0, worstCpu = 0, wallSum = 0, wire = 0;
            long sleepSum = 0;
            Figures f;
            for (int run = 1; run <= kRuns; ++run) {
                f = measure(dir.filePath(QString::fromLatin1(d.link)), send);
                wire = f.bytes * kBitsPerByte / kBaud;
                worst = std::max(worst, f.wall / wire);
                worstCpu = std::max(worstCpu, 100.0 * f.cpu / f.wall);
                wallSum += f.wall;
                sleepSum += f.sleeps;
            }
            const double wall = wallSum / kRuns;
            meanWall[i][send ? 0 : 1] = wall;
            std::printf("%-13s %-8s %7lld %8.3f %8.3f %7.3f %6.2f%% %14.2f %15.2f\n", d.name, send ? "send" : "receive",
                        f.bytes, wire, wall, worst, worstCpu, 1000.0 * (wall - wire) / f.exchanges,
                        double(sleepSum) / kRuns / f.exchanges);
        }
    }
    std::printf("per byte: limits 1.03 (ratio) and 1%% (cpu)\n");
    for (bool send : {true, false}) {
        const int column = send ? 0 : 1;
        const double more = meanWall[3][column] - meanWall[2][column];
        std::printf("latency=16 against latency=1, %-7s: %.3f s more (%.2f ms per exchange)\n", send ? "send" : "receive",
                    more, 1000.0 * more / (send ? 160 : 164));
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
        RunTask(link.connectCommand());
        const double before = cpuSeconds();
        QEventLoop idle;
        QTimer::singleShot(5000, &idle, &QEventLoop::quit);
        idle.exec();
        std::printf("\nConnected and idle for 5 s: %.1f ms CPU\n", 1000.0 * (cpuSeconds() - before));
        RunTask(link.disconnectCommand());
    }
    return 0;
}
