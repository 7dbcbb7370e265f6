#pragma once

// Simulated chargers for the station benchmarks: zlt-sim processes started detached (their CPU is not
// the station's), each on a pseudo-terminal in a folder, all stopped together.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <vector>

namespace bench {

/// A program built beside the benchmark.
inline QString tool(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

inline std::vector<qint64> &simulatorPids()
{
    static std::vector<qint64> pids;
    return pids;
}

inline void stopSimulators()
{
    for (qint64 pid : simulatorPids())
        ::kill(pid_t(pid), SIGTERM);
    simulatorPids().clear();
}

/// zlt-sim on dir/link with dir/word as its login word, paced at 19200 baud, with extra arguments;
/// true once it says it is ready.
inline bool startSimulator(const QTemporaryDir &dir, const QString &link, const QStringList &extra)
{
    QProcess sim;
    sim.setProgram(tool("zlt-sim"));
    sim.setArguments(QStringList{"--link", dir.filePath(link), "--login-word-file", dir.filePath("word"), "--paced"} + extra);
    const QString out = dir.filePath(link + ".out");
    QFile::remove(out);
    sim.setStandardOutputFile(out);
    sim.setStandardErrorFile(dir.filePath(link + ".err"));
    qint64 pid = 0;
    if (!sim.startDetached(&pid))
        return false;
    simulatorPids().push_back(pid);
    for (int i = 0; i < 500; ++i) {
        QFile f(out);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains('\n'))
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace bench
