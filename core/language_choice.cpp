/*
 * Translates between language offsets and the codes "de" and "en", for the settings and the
 * command line. An unusable stored code falls back to English, while an unusable command-line
 * value is reported.
 */
#include "language_choice.h"

#include "string_table.h"

#include <QSettings>

namespace kw {

// Any offset other than German gives "en", so StoreLanguage writes only codes that can be read
// back.
QString LanguageCode(int offset)
{
    return offset == Language::kGerman ? QStringLiteral("de") : QStringLiteral("en");
}

std::optional<int> LanguageOffsetOfCode(const QString &code)
{
    const QString plain = code.trimmed().toLower();
    if (plain == QLatin1String("de"))
        return Language::kGerman;
    if (plain == QLatin1String("en"))
        return Language::kEnglish;
    return std::nullopt;
}

int StoredLanguage(const QSettings &settings)
{
    return LanguageOffsetOfCode(settings.value(QLatin1String(kLanguageSettingKey)).toString()).value_or(Language::kEnglish);
}

void StoreLanguage(QSettings &settings, int offset)
{
    settings.setValue(QLatin1String(kLanguageSettingKey), LanguageCode(offset));
}

LanguageChoice ChooseLanguage(const std::optional<QString> &commandLineValue, const QString &storedValue)
{
    // Tests whether --lang was given at all, so an empty value is an error too and does not fall
    // back to the stored setting.
    if (commandLineValue) {
        if (const std::optional<int> offset = LanguageOffsetOfCode(*commandLineValue))
            return {*offset, {}};
        return {Language::kEnglish,
                QStringLiteral("--lang takes de (Deutsch) or en (English), not '%1'").arg(*commandLineValue)};
    }
    // A damaged setting must not keep the program from starting: it falls back to the default.
    return {LanguageOffsetOfCode(storedValue).value_or(Language::kEnglish), {}};
}

} // namespace kw
