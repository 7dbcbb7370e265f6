#include "app_identity.h"
#include "capsule.h"
#include "charger_commands.h"
#include "command_line.h"
#include "console_messages.h"
#include "file_arguments.h"
#include "json_text.h"
#include "log_categories.h"
#include "profile_file.h"
#include "profile_review_commands.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <cstdio>

namespace {

using namespace kw;

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

const char kUsage[] =
    "Usage: kennwerk-cli COMMAND [ARGUMENTS] [OPTIONS]   (options may also stand before COMMAND)\n"
    "\n"
    "Commands:\n"
    "  dump FILE --json      Read the profile file FILE into the default profile and print\n"
    "                        every property as one JSON object:\n"
    "                        {\"recognition\": N, \"stoppedAt\": {\"line\", \"reason\"} or null,\n"
    "                         \"ignoredLines\": [{\"line\", \"text\"}, ...], \"comment\": \"...\",\n"
    "                         \"rows\": [{\"id\", \"key\", \"raw\", \"scale\"}, ...]}\n"
    "                        N is 1 for a valid profile file, 2 when the general section is\n"
    "                        missing, -1 when the maker header is missing. stoppedAt names the\n"
    "                        line where reading ended early (later values keep their defaults);\n"
    "                        ignoredLines are lines that were not understood.\n"
    "  convert FILE -o OUT   Read the profile file FILE and write it to OUT in this program's\n"
    "                        own layout (comment kept). Writes nothing when FILE is not a\n"
    "                        valid profile file or its reading stopped early.\n"
    "  diff A.pfl B.pfl [--json]\n"
    "                        Compare two profile files over every property the charger takes and\n"
    "                        list each one that differs, in shown units:\n"
    "                        KEY<TAB>section N<TAB>A a<TAB>B b<TAB>UNIT<TAB>CAPTION\n"
    "                        (\"section -\" for the general settings; modes, sensors, condition\n"
    "                        types, links and on/off by their names). --json prints\n"
    "                        {\"differences\": [{\"id\", \"key\", \"section\", \"caption\", \"unit\", \"a\",\n"
    "                        \"b\"}, ...], \"commentDiffers\": true|false}, with the names in \"aText\"\n"
    "                        and \"bText\" where a property's values have names. A different comment is a\n"
    "                        note on standard error. Exit 0 same, 1 different, 2 a file that cannot\n"
    "                        be read or is no valid profile file.\n"
    "  check FILE [--json]   Check the profile file FILE for settings that contradict each other\n"
    "                        and values outside an editor's range; one line per finding,\n"
    "                        \"C1 warning: Section 2: ...\". --json prints {\"findings\": [{\"rule\",\n"
    "                        \"severity\", \"section\", \"ids\", \"text\"}, ...]}. Exit 0 no warnings\n"
    "                        (notes allowed), 1 warnings, 2 a file that cannot be read.\n"
    "  info                  Connect to the charger and print its type, serial number,\n"
    "                        production date and firmware version.\n"
    "  send FILE [--backup DIR] [--verify]\n"
    "                        Send the profile file FILE to the charger. --backup first receives\n"
    "                        the charger's profile and saves it as\n"
    "                        DIR/backups/ZLT<type>-<serial>/<UTC time>.pfl (at most 100 per\n"
    "                        charger, the oldest removed); if that fails, nothing is sent.\n"
    "                        --verify reads the profile back after sending and fails, naming\n"
    "                        each property, unless the charger holds every value sent.\n"
    "  receive -o FILE       Read the profile from the charger and save it as FILE.\n"
    "  verify FILE [--json]  Read the profile from the charger and list every property\n"
    "                        that differs from FILE, as diff does with FILE as A and the charger\n"
    "                        as B (exit 0 only when none differs). --json adds \"notRead\" for\n"
    "                        properties the charger did not give.\n"
    "  sheet FILE -o SHEET.pdf [--layout LAYOUT.json]\n"
    "                        Read the charger's identity and write the data sheet of\n"
    "                        the charger and the profile file FILE as a PDF (FILE's comment as\n"
    "                        the notes) and print its path. A folder as SHEET.pdf takes the\n"
    "                        sheet as ZLT<type>-<serial>.pdf. --layout also writes every printed\n"
    "                        text with its page, position in twips, size and weight as JSON.\n"
    "  --help, -h            Show this text.\n"
    "  --version             Show the program's version.\n"
    "\n"
    "Options of the charger commands:\n"
    "  --port DEVICE             Serial device (default: the stored setting, else /dev/ttyS0).\n"
    "  --login-word-file FILE    File whose first line is the charger's login word; without it\n"
    "                            the desktop's secret store is asked, then the terminal.\n"
    "  --on-row-failure abort|ignore\n"
    "                            What to do with a property the charger does not take or give\n"
    "                            after five tries (default abort). Any failure gives exit 1.\n"
    "  --connect-tries N         Logins to try in all (default 2, at most 20); each after the\n"
    "                            first wakes the charger first, as a sleeping charger misses gets.\n"
    "  --reply-timeout MS        Time the charger has to answer one request (default 400, 50 to\n"
    "                            10000): longer for a slow converter between port and charger.\n"
    "  -q, --quiet               No progress bar and no notes; errors and results only.\n"
    "  -v, --verbose             Trace every frame to and from the charger on standard error\n"
    "                            (the login word shows as <login>); for a fault report:\n"
    "                            kennwerk-cli -v info 2> trace.txt\n"
    "\n"
    "receive writes FILE only when every property arrived; otherwise FILE stays as it was.\n"
    "verify lists properties it could not read apart from those that differ.\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 usage error (diff and check: see above).\n";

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

/// Why a profile file could not be read, for the terminal.
QString problemText(ProfileFileProblem problem)
{
    switch (problem) {
    case ProfileFileProblem::None:
        break;
    case ProfileFileProblem::NotFound:
        return QStringLiteral("not found");
    case ProfileFileProblem::IsFolder:
        return QStringLiteral("is a folder");
    case ProfileFileProblem::NotRegularFile:
        return QStringLiteral("is not a regular file");
    case ProfileFileProblem::NoPermission:
        return QStringLiteral("cannot be read (no permission)");
    case ProfileFileProblem::TooLarge:
        return QStringLiteral("is larger than %1 bytes (a profile file is about 5 kB)").arg(kProfileMaxFileBytes);
    case ProfileFileProblem::ReadFailed:
        return QStringLiteral("cannot be read");
    }
    return {};
}

/// Reads the profile file at path; false (with a message) when the file itself cannot be read, since
/// LoadProfileFile alone would quietly give the defaults.
bool readProfile(Streams &io, const QString &path, Capsule &capsule, QString &comment, ProfileReadReport &report)
{
    LoadProfileFile(capsule, comment, path, &report);
    if (report.fileProblem == ProfileFileProblem::None)
        return true;
    io.err << "kennwerk-cli: '" << path << "' " << problemText(report.fileProblem) << Qt::endl;
    return false;
}

QString stopReasonText(const ProfileReadReport &report)
{
    return Language(Language::kEnglish).GetResText(ProfileReadStopTextId(report.stopReason));
}

int dump(Streams &io, const QString &path)
{
    Capsule capsule;
    QString comment;
    ProfileReadReport report;
    if (!readProfile(io, path, capsule, comment, report))
        return kExitFailed;

    QJsonArray rows;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    do {
        rows.append(QJsonObject{
            {QStringLiteral("id"), MakeParID(hi, lo)},
            {QStringLiteral("key"), capsule.GetTextOfProperty(hi, lo)},
            {QStringLiteral("raw"), capsule.GetDataFromCapsule(hi, lo)},
            {QStringLiteral("scale"), capsule.GetScaleOfPar(hi, lo)},
        });
    } while (capsule.GetNextPar(hi, lo, hi, lo));
    const QJsonValue stoppedAt = report.stopped() ? QJsonValue(QJsonObject{{QStringLiteral("line"), report.stoppedAtLine},
                                                                          {QStringLiteral("reason"), stopReasonText(report)}})
                                                  : QJsonValue(QJsonValue::Null);
    QJsonArray ignored;
    for (const ProfileIgnoredLine &line : report.ignoredLines)
        ignored.append(QJsonObject{{QStringLiteral("line"), line.number}, {QStringLiteral("text"), line.text}});
    auto compact = [](const auto &json) { return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)); };

    io.out << "{\"recognition\": " << report.recognition << ", \"stoppedAt\": "
           << (stoppedAt.isNull() ? QStringLiteral("null") : compact(stoppedAt.toObject()))
           << ", \"ignoredLines\": " << compact(ignored) << ", \"comment\": " << QString::fromUtf8(JsonQuoted(comment))
           << ", \"rows\": " << compact(rows) << "}\n";
    return kExitOk;
}

int convert(Streams &io, const QString &path, const QString &outPath)
{
    Capsule capsule;
    QString comment;
    ProfileReadReport report;
    if (!readProfile(io, path, capsule, comment, report))
        return kExitFailed;
    ConsoleMessages messages(io.err);
    if (report.recognition != kProfileRecognised) {
        messages.ShowMessageByCode(kMsgNotAProfileFile, path);
        return kExitFailed;
    }
    // What follows the stop was never read; written out, the defaults would pass for the file's values.
    if (report.stopped()) {
        io.err << "kennwerk-cli: reading '" << path << "' stopped at line " << report.stoppedAtLine << " ("
               << stopReasonText(report) << "); later values were not read, nothing written" << Qt::endl;
        return kExitFailed;
    }
    return SaveProfileFile(capsule, comment, outPath, messages) ? kExitOk : kExitFailed;
}

/// With -v the trace goes to standard error whatever the desktop's logging does with a program
/// whose standard error is no terminal (the technician redirects it into a file).
void traceToStandardError(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    std::fflush(stderr);
}

int run(const QStringList &args)
{
    Streams io;
    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (!parsed.line)
        return usageError(io, parsed.error);
    const CommandLine &line = *parsed.line;
    if (line.verbose) {
        qInstallMessageHandler(traceToStandardError);
        EnableVerboseTracing();
    }
    if (line.help) {
        io.out << kUsage;
        return kExitOk;
    }
    if (line.version) {
        io.out << "kennwerk-cli " << KENNWERK_VERSION << '\n';
        return kExitOk;
    }
    if (line.command == QStringLiteral("dump"))
        return dump(io, line.files.first());
    if (line.command == QStringLiteral("convert"))
        return convert(io, line.files.first(), line.output);
    if (line.command == QStringLiteral("diff"))
        return RunDiff(line.files.at(0), line.files.at(1), line.json, io.out, io.err);
    if (line.command == QStringLiteral("check"))
        return RunCheck(line.files.first(), line.json, io.out, io.err);

    ChargerCommand charger;
    charger.name = line.command;
    charger.file = line.command == QStringLiteral("receive") ? line.output : line.files.value(0);
    if (line.command == QStringLiteral("receive"))
        charger.output.clear();
    charger.output = line.output;
    charger.layout = line.layout;
    charger.port = line.port;
    charger.loginWordFile = line.loginWordFile.value_or(QString());
    charger.ignoreRowFailures = line.ignoreRowFailures;
    charger.connectTries = line.connectTries;
    charger.replyTimeoutMs = line.replyTimeoutMs;
    charger.quiet = line.quiet;
    charger.json = line.json;
    charger.verify = line.verify;
    charger.backupFolder = line.backupFolder;
    return RunChargerCommand(charger, io.out, io.err);
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A file-size limit then fails the write, which reports it, instead of ending the program unannounced.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Only the sheet draws text (into a PDF), which needs fonts and so a GUI application; it shows no
    // window anywhere, so it draws off screen, with or without a desktop.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    const bool drawsText = parsed.line && parsed.line->command == QLatin1String("sheet");
    if (drawsText)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        drawsText ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    ApplyApplicationIdentity();
    return run(QCoreApplication::arguments().mid(1));
}
