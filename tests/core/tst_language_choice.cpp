// The interface language of a run: --lang, else the stored setting, else English.
#include "language_choice.h"
#include "string_table.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kw;

// Makes the optional known to Qt's meta-type system, through which the test's data columns store
// and fetch their values.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestLanguageChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void settingRoundTrip();
};

void TestLanguageChoice::choice_data()
{
    QTest::addColumn<std::optional<QString>>("commandLine");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("error");
    // No value means that --lang was not given at all. That differs from --lang with an empty
    // text, which a row below expects to be refused.
    const std::optional<QString> none;
    const int de = Language::kGerman;
    const int en = Language::kEnglish;
    QTest::addRow("nothing: English") << none << "" << en << false;
    QTest::addRow("stored de") << none << "de" << de << false;
    QTest::addRow("stored en") << none << "en" << en << false;
    QTest::addRow("stored in upper case") << none << "DE" << de << false;
    // An unusable stored setting falls back to English without an error. The same kind of text
    // after --lang is an error, as the last three rows show.
    QTest::addRow("damaged setting: English") << none << "deutsch" << en << false;
    QTest::addRow("--lang de over stored en") << std::optional<QString>("de") << "en" << de << false;
    QTest::addRow("--lang en over stored de") << std::optional<QString>("en") << "de" << en << false;
    QTest::addRow("--lang De") << std::optional<QString>("De") << "" << de << false;
    // A valid stored language does not rescue a bad --lang: the choice fails although "de" is
    // stored.
    QTest::addRow("--lang xx") << std::optional<QString>("xx") << "de" << en << true;
    QTest::addRow("--lang given empty") << std::optional<QString>("") << "de" << en << true;
    QTest::addRow("--lang german") << std::optional<QString>("german") << "" << en << true;
}

void TestLanguageChoice::choice()
{
    QFETCH(std::optional<QString>, commandLine);
    QFETCH(QString, stored);
    QFETCH(int, offset);
    QFETCH(bool, error);
    const LanguageChoice chosen = ChooseLanguage(commandLine, stored);
    QCOMPARE(!chosen.ok(), error);
    if (error) {
        // The message names what was given and what would have done.
        QVERIFY2(chosen.error.contains(QLatin1String("'") + *commandLine + QLatin1String("'")), qPrintable(chosen.error));
        QVERIFY2(chosen.error.contains(QLatin1String("de")) && chosen.error.contains(QLatin1String("en")), qPrintable(chosen.error));
        // The offset is not compared for a failed choice, so the "offset" column has no effect in
        // the error rows.
        return;
    }
    QCOMPARE(chosen.offset, offset);
}

// Runs in a fixed order on one settings file: read while empty, store German, read back, then
// overwrite with English. The file lives in a temporary folder, so the user's own settings are not
// touched.
void TestLanguageChoice::settingRoundTrip()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("kennwerk.ini"), QSettings::IniFormat);
    // Nothing is stored yet, so this is the default.
    QCOMPARE(StoredLanguage(settings), Language::kEnglish);
    StoreLanguage(settings, Language::kGerman);
    // The setting holds the language's short code, not the numeric offset. That is the same form
    // ChooseLanguage takes as its stored text.
    QCOMPARE(settings.value(kLanguageSettingKey).toString(), QStringLiteral("de"));
    QCOMPARE(StoredLanguage(settings), Language::kGerman);
    QCOMPARE(ChooseLanguage(std::nullopt, settings.value(kLanguageSettingKey).toString()).offset, Language::kGerman);
    StoreLanguage(settings, Language::kEnglish);
    // Storing again replaces the earlier code under the same key.
    QCOMPARE(settings.value(kLanguageSettingKey).toString(), QStringLiteral("en"));
}

QTEST_GUILESS_MAIN(TestLanguageChoice)
#include "tst_language_choice.moc"
