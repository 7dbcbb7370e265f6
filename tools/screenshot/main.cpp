// Renders the main window with the built-in default profile into a PNG, for the README and for
// checking the layout at other scale factors (QT_SCALE_FACTOR=2 for 192 dpi).
#include "capsule.h"
#include "data_folder.h"
#include "main_window.h"
#include "open_profile.h"
#include "string_table.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kennwerk-screenshot OUT.png [operation mode 0|1|2]\n");
        return 2;
    }
    kw::Language lang(kw::Language::kEnglish);
    kw::Capsule capsule;
    capsule.condTypes().InitCondTypeTable(lang);
    kw::OpenProfile profile;
    kw::MainWindow window(capsule, lang, profile, kw::ProgramDataFolder());
    window.show();
    if (args.size() > 2)
        window.findChild<QWidget *>(QStringLiteral("ComboBetriebsart"))->setProperty("currentIndex", args[2].toInt());
    int status = 1;
    QTimer::singleShot(300, &app, [&] {
        status = window.grab().save(args[1]) ? 0 : 1;
        profile.modified = false; // nothing to save on the way out
        app.quit();
    });
    app.exec();
    return status;
}
