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

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void complain(const QString &text)
{
    std::fprintf(stderr, "zlt-sim: %s\n", qPrintable(text));
}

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
    for (int fd : g_signalPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zlt-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated ZLT5 charger on a pseudo-terminal. Prints the device path and runs until SIGINT or SIGTERM.\n"
        "Faults: silent, silent-first=N, refuse=ID, ignore=ID, drop=RATE, corrupt=RATE, stray-before=N,\n"
        "lose-end-of=N, hang-up-after=N, old-firmware."));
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
        {"fault", "NAME[=ARG]", "a fault to inject; may be repeated"},
        {"seed", "N", "seed of the drop and corrupt faults"},
        {"log", "FILE", "frame log, one JSON object per line"},
        {"dump-profile", "FILE", "profile file written at every download end and at exit"},
        {"profile", "FILE", "profile file the charger starts with"},
    };
    for (const auto &o : valueOptions)
        parser.addOption({QString::fromLatin1(o.name), QString::fromLatin1(o.help), QString::fromLatin1(o.valueName)});
    parser.addOption({QStringLiteral("paced"), QStringLiteral("bytes take their wire time at 19200 baud 8N1")});

    if (!parser.parse(app.arguments())) {
        complain(parser.errorText());
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty()) {
        complain(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
        return kExitUsage;
    }

    QString error;
    const QString linkPath = parser.value(QStringLiteral("link"));
    if (linkPath.isEmpty()) {
        complain(QStringLiteral("--link PATH is required"));
        return kExitUsage;
    }
    if (!parser.isSet(QStringLiteral("login-word-file"))) {
        complain(QStringLiteral("--login-word-file FILE is required"));
        return kExitUsage;
    }
    // The program's own reading and test of the word (the message never quotes the file's content).
    const kw::LoginWordRead loginWord = kw::ReadLoginWordFile(parser.value(QStringLiteral("login-word-file")));
    if (!loginWord.word) {
        complain(loginWord.error);
        return kExitUsage;
    }

    ChargerIdentity identity;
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
    for (const auto &o : identityOptions) {
        const QString name = QString::fromLatin1(o.name);
        if (!parser.isSet(name))
            continue;
        const auto value = intOption(parser, name, 0, o.high, error);
        if (!value) {
            complain(error);
            return kExitUsage;
        }
        *o.field = *value;
    }

    ChargerFaults faults;
    for (const QString &fault : parser.values(QStringLiteral("fault"))) {
        error = ApplyFaultArgument(fault, faults);
        if (!error.isEmpty()) {
            complain(error);
            return kExitUsage;
        }
    }
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        faults.seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok) {
            complain(QStringLiteral("--seed needs a whole number from 0 to 4294967295"));
            return kExitUsage;
        }
    }

    PtyCharger::Options options;
    options.linkPath = linkPath;
    options.paced = parser.isSet(QStringLiteral("paced"));
    options.logPath = parser.value(QStringLiteral("log"));
    if (parser.isSet(QStringLiteral("turnaround-ms"))) {
        const auto turnaround = intOption(parser, QStringLiteral("turnaround-ms"), 0, 60'000, error);
        if (!turnaround) {
            complain(error);
            return kExitUsage;
        }
        options.turnaroundMs = *turnaround;
    }

    ChargerModel model(*loginWord.word, identity, faults);
    if (parser.isSet(QStringLiteral("profile"))) {
        const QString path = parser.value(QStringLiteral("profile"));
        kw::Capsule profile;
        QString comment;
        if (kw::LoadProfileFile(profile, comment, path) != kw::kProfileRecognised) {
            complain(QStringLiteral("%1 is no readable profile file").arg(path));
            return kExitUsage;
        }
        model.loadActiveProfile(profile);
    }
    model.setProfileDumpPath(parser.value(QStringLiteral("dump-profile")));

    if (!installSignalPipe()) {
        complain(QStringLiteral("cannot catch SIGINT and SIGTERM"));
        return kExitFailure;
    }
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

    PtyCharger charger(model, options);
    error = charger.start();
    if (!error.isEmpty()) {
        complain(error);
        charger.stop();
        return kExitFailure;
    }
    QObject::connect(&charger, &PtyCharger::hungUp, &app, [] {
        complain(QStringLiteral("hung up as asked; the device is gone, waiting for SIGINT or SIGTERM"));
    });

    std::fprintf(stdout, "%s\n", qPrintable(linkPath));
    std::fflush(stdout);

    app.exec();

    charger.stop();
    error = model.writeProfileDump();
    if (!error.isEmpty()) {
        complain(QStringLiteral("cannot write the profile: ") + error);
        return kExitFailure;
    }
    return 0;
}
