#include "app_icon.h"
#include "app_identity.h"
#include "app_version.h"
#include "capsule.h"
#include "data_folder.h"
#include "main_window.h"
#include "open_profile.h"
#include "program_language.h"
#include "messages.h"
#include "qt_message_box.h"
#include "station_launch.h"
#include "quit_after_first_paint.h"
#include "results_store.h"
#include "string_table.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

/// Main's answer when it was started without a window system for --help or --version, and the
/// command line asks for neither after all (a "-h" given as the value of an option).
constexpr int kNeedsWindowSystem = -1;

/// Whether the command line asks only for --help or --version, which are answered on the terminal
/// without any window system (no display on a build machine or over ssh).
bool AnswersOnTerminal(int argc, char *argv[])
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        for (const char *option : {"--version", "--help", "--help-all", "-h", "-?"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

/// The options of the command line, each known to the parser it was added to.
struct StartOptions
{
    QCommandLineOption version;
    QCommandLineOption port;
    QCommandLineOption station;
    QCommandLineOption start;
};

/// Adds the program's options and its file argument to parser, in the order the help lists them.
StartOptions AddStartOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Edits charging profiles of ZLT5 chargers."));
    parser.addHelpOption();
    StartOptions options{
        {QStringLiteral("version"), QStringLiteral("Shows the program's name and version.")},
        {QStringLiteral("port"), QStringLiteral("Serial device of the charger (stored setting otherwise)."), QStringLiteral("DEVICE")},
        {QStringLiteral("station"),
         QStringLiteral("Opens the production station of a station file (.kwstation) instead of the editor."),
         QStringLiteral("FILE")},
        {QStringLiteral("start"), QStringLiteral("With --station: starts the ports at once (the remembered operator).")},
    };
    parser.addOption(options.version);
    parser.addOption(options.port);
    parser.addOption({QStringLiteral("login-word-file"), QStringLiteral("File whose first line is the charger's login word."), QStringLiteral("FILE")});
    parser.addOption(options.station);
    parser.addOption(options.start);
    kw::AddLanguageOption(parser);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A profile file (.pfl) to open."), QStringLiteral("[file]"));
    return options;
}

/// Runs the production station of the station file named by --station until its window closes. A
/// station file that cannot be opened is said on the terminal and in a box.
int RunStationWindow(QCoreApplication &app, const QCommandLineParser &parser, const StartOptions &options,
                     const kw::Language &lang)
{
    QString error;
    kw::StationWindow *station = kw::OpenStationWindow(parser.value(options.station), lang,
                                                       parser.value(QStringLiteral("login-word-file")), nullptr, &error);
    if (!station) {
        std::fprintf(stderr, "kennwerk: %s\n", qPrintable(error));
        kw::QtMessageBox box(nullptr, &lang);
        kw::MessageBoxReporter(box, lang).ShowMessageByCode(kw::kMsgStationNote, error);
        return 1;
    }
    kw::QuitAfterFirstPaintWhenAsked(*station);
    station->show();
    if (parser.isSet(options.start))
        QTimer::singleShot(0, station, [station] { station->start(false); });
    return app.exec();
}

/// Runs the editor's main window until it closes; a profile file named on the command line is opened
/// once the window is up.
int RunEditor(QCoreApplication &app, const QCommandLineParser &parser, const StartOptions &options, kw::Capsule &capsule,
              const kw::Language &lang, kw::OpenProfile &profile)
{
    kw::WindowServices services;
    services.loginWordFile = parser.value(QStringLiteral("login-word-file"));
    services.serialDevice = parser.value(options.port);
    kw::MainWindow window(capsule, lang, profile, kw::ProgramDataFolder(), services);
    kw::QuitAfterFirstPaintWhenAsked(window);
    window.show();
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        const QString &file = files.first();
        QTimer::singleShot(0, &window, [&window, file] { window.profileCommands().OpenProfileFile(file); });
    }
    return app.exec();
}

/// The start routine: language, capsule, condition types, then the main window. A profile file
/// named on the command line is opened once the window is up.
int Main(QCoreApplication &app)
{
    QCommandLineParser parser;
    const StartOptions options = AddStartOptions(parser);
    parser.process(app);
    if (parser.isSet(options.version)) {
        std::printf("kennwerk %s\n", qPrintable(kw::VersionNumberText()));
        return 0;
    }
    auto *windowApp = qobject_cast<QApplication *>(&app);
    if (!windowApp)
        return kNeedsWindowSystem;

    // Before anything reads a text: the condition types below take their captions in this language.
    const std::optional<int> language = kw::StartLanguage(*windowApp, parser);
    if (!language)
        return 2;
    kw::Language lang(*language);
    kw::Capsule capsule; // lays out every row, as InitCapsule(-1)
    capsule.condTypes().InitCondTypeTable(lang);
    kw::OpenProfile profile;

    if (parser.isSet(options.station))
        return RunStationWindow(app, parser, options, lang);
    return RunEditor(app, parser, options, capsule, lang, profile);
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A file-size limit then fails the write, which reports it, instead of ending the program unannounced.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (AnswersOnTerminal(argc, argv)) {
        QCoreApplication app(argc, argv);
        if (const int code = Main(app); code != kNeedsWindowSystem)
            return code;
    }
    QApplication app(argc, argv);
    kw::ApplyApplicationIdentity();
    QApplication::setWindowIcon(kw::ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("kennwerk")); // kennwerk.desktop, for the task bar
    const int code = Main(app);
    if (kw::ResultsStore::abandonedForwarders() > 0) {
        // A results database that froze holds a thread in a call that may never return; every
        // record is in the spool, and nothing is left to wait for.
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
