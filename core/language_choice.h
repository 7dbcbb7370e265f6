#pragma once

#include <QString>

#include <optional>

class QSettings;

namespace kw {

/// Language of the interface for one run, or why the command line could not be taken.
struct LanguageChoice
{
    int offset = 0;  ///< Language::kGerman or Language::kEnglish
    QString error;   ///< plain English for stderr; empty when the choice stands
    bool ok() const { return error.isEmpty(); }
};

/// The code that stands for a language offset in the settings and on the command line: "de" or "en".
QString LanguageCode(int offset);
/// The offset for a code ("de", "en"; upper case and blanks around it allowed), none for anything else.
std::optional<int> LanguageOffsetOfCode(const QString &code);

/// Settings key of the interface language: "de" or "en".
inline constexpr char kLanguageSettingKey[] = "ui/language";
/// The stored interface language as an offset, English when none or something else is stored.
int StoredLanguage(const QSettings &settings);
void StoreLanguage(QSettings &settings, int offset);

/// Decides the language before anything reads a text. commandLineValue is the value of --lang when it
/// was given (it then wins, and anything but a language code is an error); storedValue is the stored
/// setting ui/language, of which anything but a language code counts as unset. English without either.
LanguageChoice ChooseLanguage(const std::optional<QString> &commandLineValue, const QString &storedValue);

} // namespace kw
