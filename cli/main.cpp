#include "app_identity.h"
#include "command_line.h"
#include "command_table.h"
#include "log_categories.h"
#include "profile_review_commands.h"
#include "results_store.h"
#include "string_table.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIODevice>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace kw;

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

constexpr int kTextOutputNotWritten = 4817;

struct Streams
{
    QTextStream out{stdout};
    QTextStream err{stderr};
};

int usageError(Streams &io, const QString &why)
{
    io.err << "kennwerk-cli: " << why << "\nsee kennwerk-cli --help\n";
    io.err.flush();
    return kExitUsage;
}

/// With -v the trace goes to standard error whatever the desktop's logging does with a program
/// whose standard error is no terminal (the technician redirects it into a file).
void traceToStandardError(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    std::fflush(stderr);
}

/// exitCode, or a failure when standard output did not take all that was printed: a report cut short
/// by a full disk or a file-size limit must not pass for the whole one. diff and check fail as trouble,
/// never as an answer.
int checkedOutput(Streams &io, const CommandLine &line, int exitCode)
{
    io.out.flush();
    if (io.out.status() == QTextStream::Ok && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return exitCode;
    const QString reason = io.out.device() ? io.out.device()->errorString() : QString();
    io.err << "kennwerk-cli: " << Language(Language::kEnglish).GetResText(kTextOutputNotWritten)
           << (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) << Qt::endl;
    const bool review = !line.help && !line.version && (line.id == CliCommand::Diff || line.id == CliCommand::Check);
    return review ? int(kReviewTrouble) : int(kExitFailed);
}

int runLine(Streams &io, const CommandLine &line)
{
    if (line.verbose) {
        qInstallMessageHandler(traceToStandardError);
        EnableVerboseTracing();
    }
    if (line.help) {
        io.out << CliUsageText();
        return kExitOk;
    }
    if (line.version) {
        io.out << "kennwerk-cli " << KENNWERK_VERSION << '\n';
        return kExitOk;
    }
    return FindCliCommand(line.command)->run(line, io.out, io.err);
}

int run(const QStringList &args)
{
    Streams io;
    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (!parsed.line)
        return usageError(io, parsed.error);
    return checkedOutput(io, *parsed.line, runLine(io, *parsed.line));
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A file-size limit then fails the write, which reports it, instead of ending the program unannounced.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    // A reader that went away (send … | head -1) fails the write to standard output, which the command
    // reports at its end, instead of ending it mid-transfer with the port's lock left behind.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Only the sheets draw text (into a PDF), which needs fonts and so a GUI application; it shows no
    // window anywhere, so it draws off screen, with or without a desktop.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    const bool drawsText = parsed.line && !parsed.line->help && !parsed.line->version && (parsed.line->id == CliCommand::Sheet || (parsed.line->id == CliCommand::Station && !parsed.line->sheetsFolder.isEmpty()));
    if (drawsText)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        drawsText ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    ApplyApplicationIdentity();
    const int code = run(QCoreApplication::arguments().mid(1));
    if (ResultsStore::abandonedForwarders() > 0) {
        // A results database that froze holds a thread of this process in a call that may never
        // return; every record is in the spool, and nothing is left to wait for.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
