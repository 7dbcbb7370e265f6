/*
 * Lets the user edit the three send options and the program language, and maps the send options to
 * and from QSettings. The dialog itself stores nothing: the constructor fills the controls from
 * the values given, and after exec the caller reads settings and language back and decides what to
 * do with them. SendSettings::load and save share the same keys, so a saved choice returns at the
 * next load.
 */
#include "program_settings_dialog.h"

#include "string_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace kw {

namespace {

// These names are the stored format: with a renamed key an earlier choice is no longer found, and
// the default applies.
constexpr char kReadBackKey[] = "send/readBack";
constexpr char kBackupKey[] = "send/backup";
constexpr char kCheckKey[] = "send/check";
constexpr int kCaption = 4341;
constexpr int kReadBackText = 4342;
constexpr int kBackupText = 4343;
constexpr int kCheckText = 4348;
constexpr int kCancel = 3107;
constexpr int kLanguageLabel = 4500;
constexpr int kGermanName = 4501;
constexpr int kEnglishName = 4502;

} // namespace

SendSettings SendSettings::load(const QSettings &settings)
{
    // A missing key counts as true, so all three options are on until the user turns them off. The
    // values are matched by position, so their order must follow the members of SendSettings.
    return {settings.value(QLatin1String(kReadBackKey), true).toBool(),
            settings.value(QLatin1String(kBackupKey), true).toBool(),
            settings.value(QLatin1String(kCheckKey), true).toBool()};
}

void SendSettings::save(QSettings &settings) const
{
    settings.setValue(QLatin1String(kReadBackKey), readBack);
    settings.setValue(QLatin1String(kBackupKey), backup);
    settings.setValue(QLatin1String(kCheckKey), check);
}

ProgramSettingsDialog::ProgramSettingsDialog(const SendSettings &settings, const Language &lang, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgramSettings"));
    setWindowTitle(lang.GetResText(kCaption));
    m_readBack = new QCheckBox(lang.GetResText(kReadBackText), this);
    m_readBack->setObjectName(QStringLiteral("ReadBackCheck"));
    m_readBack->setChecked(settings.readBack);
    m_backup = new QCheckBox(lang.GetResText(kBackupText), this);
    m_backup->setObjectName(QStringLiteral("BackupCheck"));
    m_backup->setChecked(settings.backup);
    m_check = new QCheckBox(lang.GetResText(kCheckText), this);
    m_check->setObjectName(QStringLiteral("CheckBeforeSendCheck"));
    m_check->setChecked(settings.check);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("LanguageCombo"));
    // Each entry carries its language offset as item data; language and setLanguage go by that, so
    // the entries can be reordered or renamed freely.
    m_language->addItem(lang.GetResText(kGermanName), Language::kGerman);
    m_language->addItem(lang.GetResText(kEnglishName), Language::kEnglish);
    // Must follow the addItem calls, because it searches the entries.
    setLanguage(lang.offset());
    auto *languageRow = new QFormLayout;
    languageRow->addRow(lang.GetResText(kLanguageLabel), m_language);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    // Replaces Qt's own button text, which would follow Qt's translation and not the program's
    // language.
    buttons->button(QDialogButtonBox::Cancel)->setText(lang.GetResText(kCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_readBack);
    layout->addWidget(m_backup);
    layout->addWidget(m_check);
    layout->addLayout(languageRow);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

SendSettings ProgramSettingsDialog::settings() const
{
    // Reads the boxes as they stand, even after Cancel, so the caller has to check the dialog's
    // result first.
    return {m_readBack->isChecked(), m_backup->isChecked(), m_check->isChecked()};
}

int ProgramSettingsDialog::language() const
{
    return m_language->currentData().toInt();
}

void ProgramSettingsDialog::setLanguage(int offset)
{
    // findData returns -1 for an unknown offset; qMax turns that into 0, the first entry, so the
    // combo box is never left without a selection.
    m_language->setCurrentIndex(qMax(0, m_language->findData(offset)));
}

} // namespace kw
