#include "app_icon.h"
#include "app_identity.h"
#include "capsule.h"
#include "data_folder.h"
#include "main_window.h"
#include "open_profile.h"
#include "program_language.h"
#include "string_table.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <csignal>
#include <optional>

namespace {

/// The start routine: language, capsule, condition types, then the main window. A profile file
/// named on the command line is opened once the window is up.
int Main(QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Edits charging profiles of ZLT5 chargers."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Serial device of the charger (stored setting otherwise)."), QStringLiteral("DEVICE")});
    parser.addOption({QStringLiteral("login-word-file"), QStringLiteral("File whose first line is the charger's login word."), QStringLiteral("FILE")});
    kw::AddLanguageOption(parser);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A profile file (.pfl) to open."), QStringLiteral("[file]"));
    parser.process(app);

    // Before anything reads a text: the condition types below take their captions in this language.
    const std::optional<int> language = kw::StartLanguage(app, parser);
    if (!language)
        return 2;
    kw::Language lang(*language);
    kw::Capsule capsule; // lays out every row, as InitCapsule(-1)
    capsule.condTypes().InitCondTypeTable(lang);
    kw::OpenProfile profile;

    kw::WindowServices services;
    services.loginWordFile = parser.value(QStringLiteral("login-word-file"));
    kw::MainWindow window(capsule, lang, profile, kw::ProgramDataFolder(), services);
    window.show();
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        const QString &file = files.first();
        QTimer::singleShot(0, &window, [&window, file] { window.profileCommands().OpenProfileFile(file); });
    }
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A file-size limit then fails the write, which reports it, instead of ending the program unannounced.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication app(argc, argv);
    kw::ApplyApplicationIdentity();
    QApplication::setWindowIcon(kw::ApplicationIcon());
    return Main(app);
}
