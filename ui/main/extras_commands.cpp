#include "extras_commands.h"

#include "language_choice.h"
#include "link_commands.h"
#include "messages.h"
#include "options_window.h"
#include "profile_chart_window.h"
#include "program_settings_dialog.h"
#include "properties_dialog.h"
#include "sheet_commands.h"
#include "string_table.h"

#include <QSettings>

namespace kw {

namespace {

/// Shows a window kept once, in front.
void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

ExtrasCommands::ExtrasCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                               FileDialogService &files, SheetCommands &sheets, const LinkCommands &link,
                               QWidget *window)
    : QObject(window), m_capsule(capsule), m_profile(profile), m_lang(lang), m_messages(messages), m_files(files),
      m_sheets(sheets), m_link(link), m_window(window)
{
}

void ExtrasCommands::optionsCommand()
{
    if (!m_options)
        m_options = new OptionsWindow(m_capsule, m_profile, m_lang, m_window);
    bringToFront(m_options);
}

void ExtrasCommands::settingsCommand()
{
    QSettings settings;
    ProgramSettingsDialog dialog(SendSettings::load(settings), m_lang, m_window);
    const int storedLanguage = StoredLanguage(settings);
    dialog.setLanguage(storedLanguage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.settings().save(settings);
    StoreLanguage(settings, dialog.language());
    if (dialog.language() != storedLanguage)
        m_messages.ShowMessageByCode(kMsgLanguageAtNextStart, Language(dialog.language(), m_lang.table())
                                                                  .GetResText(ProgramSettingsDialog::kLanguageNoteText));
}

void ExtrasCommands::propertiesCommand()
{
    if (!m_properties) {
        m_properties = new PropertiesDialog(m_profile, m_lang, m_link.connected(), m_window);
        PropertiesDialog *dialog = m_properties;
        SheetCommands *sheets = &m_sheets;
        connect(dialog, &PropertiesDialog::printRequested, sheets, [sheets, dialog] { sheets->printDataSheet(dialog); });
        connect(dialog, &PropertiesDialog::previewRequested, sheets, [sheets, dialog] { sheets->preview(dialog); });
        connect(dialog, &PropertiesDialog::pdfRequested, sheets, [sheets, dialog] { sheets->saveAsPdf(dialog); });
    }
    bringToFront(m_properties);
}

void ExtrasCommands::chartCommand()
{
    if (!m_chart)
        m_chart = new ProfileChartWindow(m_capsule, m_lang, m_messages, m_files, m_window);
    bringToFront(m_chart);
}

} // namespace kw
