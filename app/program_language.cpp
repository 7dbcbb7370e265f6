/*
 * Settles the interface language in two steps: the option is registered before the parser
 * processes the command line, then its value and the stored setting are resolved into a language
 * number, or nothing, which ends the program with code 2.
 */
#include "program_language.h"

#include "language_choice.h"
#include "string_table.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

namespace kw {

namespace {

const QString kLanguageOption = QStringLiteral("lang");

} // namespace

void AddLanguageOption(QCommandLineParser &parser)
{
    parser.addOption({kLanguageOption, QStringLiteral("Language of the interface for this run: de or en (the stored setting otherwise)."),
                      QStringLiteral("de|en")});
}

std::optional<int> StartLanguage(QApplication &app, const QCommandLineParser &parser)
{
    // An absent --lang goes in as nullopt, distinct from an empty value. QSettings() locates the
    // store by the application's identity, so that must be set earlier.
    const LanguageChoice choice = ChooseLanguage(
        parser.isSet(kLanguageOption) ? std::optional<QString>(parser.value(kLanguageOption)) : std::nullopt,
        QSettings().value(QLatin1String(kLanguageSettingKey)).toString());
    if (!choice.ok()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(choice.error));
        return std::nullopt;
    }
    if (choice.offset == Language::kGerman) {
        // The default locale stays as it is: the data sheet's numbers follow the user's regional
        // settings, not the interface language.
        auto *qtTexts = new QTranslator(&app);
        // The translator must outlive this call, as installTranslator takes no ownership; app, its
        // parent, deletes it.
        if (qtTexts->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(qtTexts);
        else
            qWarning("Qt's German texts (qtbase_de) are not installed: its own dialogs stay English");
    }
    return choice.offset;
}

} // namespace kw
