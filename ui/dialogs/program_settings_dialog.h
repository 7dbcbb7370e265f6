#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSettings;

namespace kw {

class Language;

/// What the program does around a send, kept in the program's settings (not in a profile).
struct SendSettings
{
    bool readBack = true; ///< read the profile back after sending and compare it
    bool backup = true;   ///< keep the charger's profile before a send overwrites it
    bool check = true;    ///< show the profile's contradictions before a send, with "Send anyway"

    static SendSettings load(const QSettings &settings);
    void save(QSettings &settings) const;
};

/// Extras > Settings...: the program's settings. OK stores them, Cancel and Escape store nothing.
class ProgramSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    /// Text of the note that a changed language takes effect at the next start.
    static constexpr int kLanguageNoteText = 4503;

    /// The language choice starts at lang's language.
    ProgramSettingsDialog(const SendSettings &settings, const Language &lang, QWidget *parent = nullptr);
    SendSettings settings() const;
    /// Language of the interface from the next start on (`LanguageCombo`): Language::kGerman or kEnglish.
    int language() const;
    void setLanguage(int offset);

private:
    QComboBox *m_language = nullptr;
    QCheckBox *m_readBack = nullptr;
    QCheckBox *m_backup = nullptr;
    QCheckBox *m_check = nullptr;
};

} // namespace kw
