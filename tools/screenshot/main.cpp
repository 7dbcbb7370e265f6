// Renders the main window with the built-in default profile, or one of its dialogs, into a PNG, for
// the README and for checking the layout at other scale factors (QT_SCALE_FACTOR=2 for 192 dpi).
//
//   kennwerk-screenshot OUT.png [operation mode 0|1|2]
//   kennwerk-screenshot OUT.png info|options|properties|about|help|chart
#include "about_dialog.h"
#include "capsule.h"
#include "cond_type_table.h"
#include "property_table.h"
#include "charger_info_dialog.h"
#include "data_folder.h"
#include "help_window.h"
#include "main_window.h"
#include "open_profile.h"
#include "options_window.h"
#include "properties_dialog.h"
#include "property_table.h"
#include "string_table.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kennwerk-screenshot OUT.png [0|1|2|info|options|properties|about|help|chart]\n");
        return 2;
    }
    const QString what = args.size() > 2 ? args[2] : QString();
    // UI=de in the environment renders the German interface.
    kw::Language lang(qEnvironmentVariable("UI") == QLatin1String("de") ? kw::Language::kGerman : kw::Language::kEnglish);
    kw::Capsule capsule;
    capsule.condTypes().InitCondTypeTable(lang);
    kw::OpenProfile profile;
    kw::MainWindow window(capsule, lang, profile, kw::ProgramDataFolder());
    std::unique_ptr<QWidget> shown;
    if (what == QLatin1String("info")) {
        // A charger as the simulated one answers: a ZLT 513 with serial number 4711.
        capsule.PutDataToCapsule(0, kw::kParTypeLastDigit, 3);
        capsule.PutDataToCapsule(0, kw::kParSerialLsb, 4711);
        capsule.PutDataToCapsule(0, kw::kParFirmwareVersion, 204);
        auto dialog = std::make_unique<kw::ChargerInfoDialog>(lang);
        dialog->showIdentity(capsule, true);
        shown = std::move(dialog);
    } else if (what == QLatin1String("options")) {
        shown = std::make_unique<kw::OptionsWindow>(capsule, profile, lang);
        shown->setAttribute(Qt::WA_DeleteOnClose, false);
    } else if (what == QLatin1String("properties")) {
        profile.comment = QStringLiteral("Customer order 2026-0815\r\nBattery: 48 V, 625 Ah, flooded lead-acid\r\n");
        auto dialog = std::make_unique<kw::PropertiesDialog>(profile, lang, true);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        shown = std::move(dialog);
    } else if (what == QLatin1String("about")) {
        shown = std::make_unique<kw::AboutDialog>(lang, QString());
    } else if (what == QLatin1String("help")) {
        auto help = std::make_unique<kw::HelpWindow>(lang);
        help->showTopic(kw::kHelpSections);
        shown = std::move(help);
    } else if (what == QLatin1String("chart")) {
        // A three-stage charge of a 48 V battery, typed in as a user would: constant current up to the
        // gassing voltage, constant voltage until the current falls, a timed finishing charge, then float.
        struct Condition { int type; double value; };
        struct Section { double current; double voltage; QList<Condition> exits; };
        const QList<Section> sections = {
            {60.0, 57.6, {{kw::kCondVoltageAbove, 57.6}, {kw::kCondSectionTimeAbove, 480}}},
            {60.0, 57.6, {{kw::kCondCurrentBelow, 6.0}, {kw::kCondSectionTimeAbove, 240}}},
            {3.0, 64.0, {{kw::kCondSectionTimeAbove, 120}}},
            {1.0, 54.0, {}},
        };
        for (int s = 1; s <= int(sections.size()); ++s) {
            const Section &section = sections[s - 1];
            const int base = kw::SectionBaseId(s);
            window.editor().PutGuiValToCapsule(base + kw::kSecMaxCurrent, section.current);
            window.editor().PutGuiValToCapsule(base + kw::kSecMaxVoltage, section.voltage);
            window.editor().PutGuiValToCapsule(base + kw::kSecForwardCount, section.exits.size());
            for (int k = 0; k < int(section.exits.size()); ++k) {
                const int type = base + kw::kSecFirstCondition + 3 * k;
                window.editor().PutGuiValToCapsule(type, section.exits[k].type);
                window.editor().PutGuiValToCapsule(type + 1, section.exits[k].value);
                window.editor().PutGuiValToCapsule(type + 2, 0); // OR
            }
        }
        window.RefreshGuiFromCapsule(0);
        window.chartCommand();
    } else {
        window.show();
        if (!what.isEmpty())
            window.findChild<QWidget *>(QStringLiteral("ComboBetriebsart"))->setProperty("currentIndex", what.toInt());
    }
    QWidget *target = shown ? shown.get() : &window;
    if (what == QLatin1String("chart")) {
        target = window.chartWindow();
        target->resize(target->sizeHint().expandedTo(QSize(820, 520))); // wider than the offscreen screen allows
    }
    target->show();
    int status = 1;
    QTimer::singleShot(300, &app, [&] {
        status = target->grab().save(args[1]) ? 0 : 1;
        profile.modified = false; // nothing to save on the way out
        app.quit();
    });
    app.exec();
    return status;
}
