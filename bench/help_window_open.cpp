// How long the window takes to start, and the help window to open at a topic (F1) the first time and
// again. Not a test: it prints figures. Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include "capsule.h"
#include "data_folder.h"
#include "help_window.h"
#include "main_window.h"
#include "open_profile.h"
#include "string_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBrowser>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    for (int language : {kw::Language::kEnglish, kw::Language::kGerman}) {
        kw::Language lang(language);
        kw::Capsule capsule;
        capsule.condTypes().InitCondTypeTable(lang);
        kw::OpenProfile profile;
        QElapsedTimer clock;
        clock.start();
        kw::MainWindow window(capsule, lang, profile, kw::ProgramDataFolder());
        window.show();
        QApplication::processEvents();
        const double startMs = clock.nsecsElapsed() / 1e6;

        double firstMs = 0;
        double worstAgainMs = 0;
        for (int run = 0; run < 8; ++run) {
            clock.restart();
            window.contextHelpCommand();
            QApplication::processEvents(); // shown and laid out
            window.helpWindow()->browser()->document()->size();
            const double ms = clock.nsecsElapsed() / 1e6;
            (run == 0 ? firstMs : worstAgainMs) = run == 0 ? ms : std::max(worstAgainMs, ms);
            window.helpWindow()->hide();
        }
        std::printf("%s: window start %.1f ms; help window first open %.1f ms (limit 200), again at most %.1f ms\n",
                    language == kw::Language::kGerman ? "German " : "English", startMs, firstMs, worstAgainMs);
        profile.modified = false;
    }
    return 0;
}
