// zlt-sim: a simulated ZLT5 charger on a pseudo-terminal, for the demo run, end-to-end tests and benchmarks.

#include "charger_model.h"
#include "login_word.h"
#include "profile_file.h"
#include "pty_charger.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace kw::sim;

namespace {

// A failure while running gives 1; a bad command line or an unreadable start profile gives 2.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The read end is watched by the event loop, the write end belongs to the signal handler. It is
// global because a handler gets no context argument; both ends stay -1 until installSignalPipe()
// has run.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed, so it only writes to the pipe and leaves
// the quitting to the event loop. The byte's value is never looked at.
void onSignal(int)
{
    const char byte = 1;
    // A failed write on a full pipe loses nothing: the pipe is then readable already, which is the
    // whole message.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Goes to stderr, so that stdout carries just the device path for a calling script.
void complain(const QString &text)
{
    std::fprintf(stderr, "zlt-sim: %s\n", qPrintable(text));
}

// Both bounds are inclusive and error is written only on failure. An option that was not given has
// an empty value and fails too, so callers test isSet() first. With high 255, --type-digit 256
// gives "--type-digit needs a whole number from 0 to 255".
std::optional<int> intOption(const QCommandLineParser &parser, const QString &name, int low, int high, QString &error)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high) {
        error = QStringLiteral("--%1 needs a whole number from %2 to %3").arg(name).arg(low).arg(high);
        return std::nullopt;
    }
    return value;
}

bool installSignalPipe()
{
    if (::pipe(g_signalPipe) != 0)
        return false;
    // Non-blocking, so the handler can never hang in write(); close-on-exec, so a child process
    // does not inherit the pipe.
    for (int fd : g_signalPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Restartable system calls interrupted by the signal carry on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

/// What the command line asks of the simulated charger.
struct SimSettings
{
    QByteArray loginWord;
    ChargerIdentity identity;
    ChargerFaults faults;
    PtyCharger::Options options;
    QString profilePath; ///< the profile the charger starts with; empty: the built-in one
    QString dumpPath;
    int units = -1; ///< --units; -1: one unit for ever
    // The help text of --unit-gap-ms repeats this default; change both together.
    int unitGapMs = 1500;
};

// The names registered here are looked up again as plain strings by the read functions below. A
// name spelled differently there counts as not set.
void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "A simulated ZLT5 charger on a pseudo-terminal. Prints the device path and runs until SIGINT or SIGTERM.\n"
        "Faults: silent, silent-first=N, refuse=ID, ignore=ID, misstore=ID, drop=RATE, corrupt=RATE, corrupt-in=RATE,\n"
        "stray-before=N, lose-end-of=N, hang-up-after=N, silent-after=N, old-firmware, latency=MS.\n"
        "latency=MS: each reply reaches the tool whole, MS ms after its last byte (a USB adapter's latency timer;\n"
        "with --uart-fifo, each piece)."));
    parser.addHelpOption();
    const struct
    {
        const char *name;
        const char *valueName;
        const char *help;
    } valueOptions[] = {
        {"link", "PATH", "symbolic link to make to the device"},
        {"login-word-file", "FILE", "file whose first line is the charger's login word"},
        {"type-digit", "N", "last digit of the type number (0..255)"},
        {"serial-msb", "N", "serial number, high word"},
        {"serial-lsb", "N", "serial number, low word"},
        {"date-word", "N", "production date word"},
        {"year", "N", "production year"},
        {"firmware", "N", "firmware version x 100"},
        {"turnaround-ms", "N", "delay before each reply, in ms"},
        {"uart-fifo", "N",
         "replies reach the tool in pieces of up to N bytes (1..64), as from a UART's FIFO; with --paced a piece "
         "goes when its last byte has crossed the line"},
        {"fault", "NAME[=ARG]", "a fault to inject; may be repeated"},
        {"seed", "N", "seed of the drop, corrupt and corrupt-in faults"},
        {"log", "FILE", "frame log, one JSON object per line"},
        {"dump-profile", "FILE", "profile file written at every download end and at exit"},
        {"profile", "FILE", "profile file the charger starts with"},
        {"units", "N",
         "a station's line: after each logout the unit is taken away and the next one (serial number one higher, "
         "the starting profile) put in, until N units have gone"},
        {"unit-gap-ms", "MS", "with --units: how long the port stays empty between two units (default 1500)"},
    };
    // QCommandLineOption takes the description before the value name, the reverse of the table's
    // order. A non-empty value name is what makes the option expect a value.
    for (const auto &o : valueOptions)
        parser.addOption({QString::fromLatin1(o.name), QString::fromLatin1(o.help), QString::fromLatin1(o.valueName)});
    // Has no value name and is therefore a plain switch.
    parser.addOption({QStringLiteral("paced"), QStringLiteral("bytes take their wire time at 19200 baud 8N1")});
}

/// The identity options into identity; an empty text, or what is wrong.
QString readIdentity(const QCommandLineParser &parser, ChargerIdentity &identity)
{
    // Each row points at the field it fills, so a new identity option needs one row here and one
    // in addOptions().
    const struct
    {
        const char *name;
        int *field;
        int high;
    } identityOptions[] = {
        {"type-digit", &identity.typeDigit, 255}, {"serial-msb", &identity.serialMsb, 65535},
        {"serial-lsb", &identity.serialLsb, 65535}, {"date-word", &identity.dateWord, 65535},
        {"year", &identity.year, 65535},            {"firmware", &identity.firmware, 65535},
    };
    QString error;
    for (const auto &o : identityOptions) {
        const QString name = QString::fromLatin1(o.name);
        // An option left out keeps the default of ChargerIdentity.
        if (!parser.isSet(name))
            continue;
        // The first bad value ends the reading with earlier fields already changed, so identity
        // must not be used after an error.
        const auto value = intOption(parser, name, 0, o.high, error);
        if (!value)
            return error;
        *o.field = *value;
    }
    return {};
}

/// The fault options into faults; an empty text, or what is wrong.
QString readFaults(const QCommandLineParser &parser, ChargerFaults &faults)
{
    // Repeated --fault options are applied to the same faults in command-line order.
    for (const QString &fault : parser.values(QStringLiteral("fault"))) {
        QString error = ApplyFaultArgument(fault, faults);
        if (!error.isEmpty())
            return error;
    }
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        // toUInt() gives 0 for bad text; the error return below keeps that 0 from being used as a
        // seed.
        faults.seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            return QStringLiteral("--seed needs a whole number from 0 to 4294967295");
    }
    return {};
}

/// The settings of the command line; an empty text, or what is wrong with it.
QString readSettings(const QCommandLineParser &parser, SimSettings &settings)
{
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
    // A missing --link and an empty one both arrive as empty text and are refused alike.
    settings.options.linkPath = parser.value(QStringLiteral("link"));
    if (settings.options.linkPath.isEmpty())
        return QStringLiteral("--link PATH is required");
    if (!parser.isSet(QStringLiteral("login-word-file")))
        return QStringLiteral("--login-word-file FILE is required");
    // The program's own reading and test of the word (the message never quotes the file's content).
    const kw::LoginWordRead loginWord = kw::ReadLoginWordFile(parser.value(QStringLiteral("login-word-file")));
    if (!loginWord.word)
        return loginWord.error;
    settings.loginWord = *loginWord.word;
    // Faults are read only once the identity is good, so one problem is reported at a time. Past
    // the check below error is empty, and intOption() reuses it.
    QString error = readIdentity(parser, settings.identity);
    if (error.isEmpty())
        error = readFaults(parser, settings.faults);
    if (!error.isEmpty())
        return error;
    settings.options.paced = parser.isSet(QStringLiteral("paced"));
    settings.options.logPath = parser.value(QStringLiteral("log"));
    if (parser.isSet(QStringLiteral("turnaround-ms"))) {
        const auto turnaround = intOption(parser, QStringLiteral("turnaround-ms"), 0, 60'000, error);
        if (!turnaround)
            return error;
        settings.options.turnaroundMs = *turnaround;
    }
    if (parser.isSet(QStringLiteral("uart-fifo"))) {
        // The upper bound comes from ReplyDelivery, while the help text spells it out as a number.
        const auto fifo = intOption(parser, QStringLiteral("uart-fifo"), 1, ReplyDelivery::kMaxFifoBytes, error);
        if (!fifo)
            return error;
        settings.options.uartFifo = *fifo;
    }
    if (parser.isSet(QStringLiteral("units"))) {
        // The lower bound of 1 keeps a given value apart from the -1 that means no unit change.
        const auto units = intOption(parser, QStringLiteral("units"), 1, 100'000, error);
        if (!units)
            return error;
        settings.units = *units;
    }
    // Accepted without --units as well, but serve() passes the gap on only together with a unit
    // count.
    if (parser.isSet(QStringLiteral("unit-gap-ms"))) {
        const auto gap = intOption(parser, QStringLiteral("unit-gap-ms"), 0, 600'000, error);
        if (!gap)
            return error;
        settings.unitGapMs = *gap;
    }
    settings.profilePath = parser.value(QStringLiteral("profile"));
    settings.dumpPath = parser.value(QStringLiteral("dump-profile"));
    return {};
}

/// Serves the charger on its pseudo-terminal until SIGINT or SIGTERM.
int serve(QCoreApplication &app, const SimSettings &settings)
{
    // Declared before the PtyCharger built on it, so it is destroyed after it.
    ChargerModel model(settings.loginWord, settings.identity, settings.faults);
    if (!settings.profilePath.isEmpty()) {
        kw::Capsule profile;
        QString comment;
        // Checked before any signal or device is set up, so a bad file leaves nothing to undo.
        if (kw::LoadProfileFile(profile, comment, settings.profilePath) != kw::kProfileRecognised) {
            complain(QStringLiteral("%1 is no readable profile file").arg(settings.profilePath));
            return kExitUsage;
        }
        model.loadActiveProfile(profile);
    }
    model.setProfileDumpPath(settings.dumpPath);
    if (settings.units > 0)
        model.setUnitChange(settings.units, settings.unitGapMs);

    // Comes before the device path is printed: whoever has read the path can already ask for an
    // orderly stop. A signal that arrives before app.exec() is not lost, since its byte waits in
    // the pipe until the loop runs.
    if (!installSignalPipe()) {
        complain(QStringLiteral("cannot catch SIGINT and SIGTERM"));
        return kExitFailure;
    }
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    // The pipe is never drained; the first activation ends the loop.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

    PtyCharger charger(model, settings.options);
    QString error = charger.start();
    if (!error.isEmpty()) {
        complain(error);
        charger.stop();
        return kExitFailure;
    }
    // A hang-up does not end the program: the event loop runs on until a signal comes, and the
    // profile is still written then.
    QObject::connect(&charger, &PtyCharger::hungUp, &app, [] {
        complain(QStringLiteral("hung up as asked; the device is gone, waiting for SIGINT or SIGTERM"));
    });

    // Printed only after a successful start, so the line also tells a waiting script that the
    // charger is up.
    std::fprintf(stdout, "%s\n", qPrintable(settings.options.linkPath));
    // Into a pipe stdout is fully buffered, and without the flush the reader would wait for the
    // path until exit.
    std::fflush(stdout);

    // The loop's own result is ignored; the exit code depends on the profile dump below.
    app.exec();

    // Serving stops before the last dump is written.
    charger.stop();
    error = model.writeProfileDump();
    if (!error.isEmpty()) {
        complain(QStringLiteral("cannot write the profile: ") + error);
        return kExitFailure;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zlt-sim"));

    QCommandLineParser parser;
    addOptions(parser);
    // parse() rather than process(), which would print its own message and exit with 1; here a bad
    // option gets the usual prefix and exit code 2.
    if (!parser.parse(app.arguments())) {
        complain(parser.errorText());
        return kExitUsage;
    }
    // Tested before readSettings(), so --help works without the required options. showHelp() does
    // not return.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    SimSettings settings;
    const QString error = readSettings(parser, settings);
    if (!error.isEmpty()) {
        complain(error);
        return kExitUsage;
    }
    return serve(app, settings);
}
