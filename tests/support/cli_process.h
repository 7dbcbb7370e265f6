#pragma once

// kennwerk-cli and zlt-sim as child processes. The including test defines KENNWERK_CLI and ZLT_SIM as
// the paths of the two programs.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace kw::test {

struct Run
{
    int exitCode = -1; ///< -1 also when the program crashed or was ended by a signal
    QByteArray out;
    QByteArray err;
};

/// Runs kennwerk-cli with args; childSetup runs in the child before the program (limits, signals).
/// stdoutFile, when given, takes the program's standard output in place of a pipe. environment, when
/// given, replaces the test's own (a settings folder in XDG_CONFIG_HOME).
inline Run runCli(const QStringList &args, const std::function<void()> &childSetup = {}, const QString &stdoutFile = {},
                  const std::optional<QProcessEnvironment> &environment = std::nullopt)
{
    QProcess process;
    if (environment)
        process.setProcessEnvironment(*environment);
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(QStringLiteral(KENNWERK_CLI), args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// zlt-sim on a pseudo-terminal in dir, with a login word file; stopped when destroyed.
struct Simulator
{
    Simulator(const QTemporaryDir &dir, const QStringList &extra = {})
        : link(dir.filePath("zlt5")), word(dir.filePath("word")), dump(dir.filePath("dump.pfl"))
    {
        writeFile(word, "abcdefg\n");
        process.start(QStringLiteral(ZLT_SIM), QStringList{"--link", link, "--login-word-file", word, "--dump-profile", dump} + extra);
        started = process.waitForReadyRead(10000);
    }
    ~Simulator()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    /// The simulator answers at once: a short reply time-out makes its silent rows cost little. The
    /// real 400 ms is left to the rows that arrive (talksToTheSimulatedCharger).
    QStringList options(bool realTiming = false) const
    {
        QStringList options{"--port", link, "--login-word-file", word};
        if (!realTiming)
            options << "--reply-timeout" << "100";
        return options;
    }

    QString link, word, dump;
    QProcess process;
    bool started = false;
};

} // namespace kw::test
