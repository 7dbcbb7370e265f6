/*
 * Runs the commands for options, properties, chart, settings and station files. The options,
 * properties and chart windows are made on first use, kept, and brought to the front on later
 * calls; profileShown() keeps those that exist in step with the open profile. The settings dialog
 * lives only for one call and writes nothing unless accepted. The station command opens a chosen
 * file, first writing it from the open profile if it does not exist.
 */
#include "extras_commands.h"

#include "editor_layout.h"
#include "language_choice.h"
#include "link_commands.h"
#include "messages.h"
#include "options_window.h"
#include "profile_chart_window.h"
#include "profile_commands.h"
#include "program_settings_dialog.h"
#include "properties_dialog.h"
#include "port_setting.h"
#include "sheet_commands.h"
#include "station_file.h"
#include "station_launch.h"
#include "string_table.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSysInfo>

namespace kw {

namespace {

/// Shows a window kept once, in front.
void bringToFront(QWidget *window)
{
    // The same steps serve a new window and one already open behind others: show() changes nothing
    // for a visible window, raise() puts it on top and activateWindow() asks for the keyboard
    // focus.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

ExtrasCommands::ExtrasCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                               FileDialogService &files, SheetCommands &sheets, ProfileCommands &commands,
                               const LinkCommands &link, QWidget *window)
    : QObject(window), m_capsule(capsule), m_profile(profile), m_lang(lang), m_messages(messages), m_files(files),
      m_sheets(sheets), m_commands(commands), m_link(link), m_window(window)
{
    // The properties dialog may not have been opened yet when a file gets its name, hence the test
    // inside the handler.
    commands.setFileNamedHandler([this] {
        if (m_properties)
            m_properties->showFileName();
    });
}

void ExtrasCommands::profileShown(int mode)
{
    // Open windows show the profile that is open now, never the one before; the chart follows every
    // change, also those written to the capsule directly (a removed condition).
    if (mode == 0 && m_options)
        m_options->showProfile();
    // Modes other than 0 leave these two windows alone; only the chart below is refreshed for
    // every mode.
    if (mode == 0 && m_properties)
        m_properties->showProfile();
    if (m_chart)
        m_chart->showProfile();
}

void ExtrasCommands::addProfileWindowsTo(QMenu *menu)
{
    QAction *options = makeMenuAction(m_window, m_lang, "Extra_Options", 1052, {});
    QAction *properties = makeMenuAction(m_window, m_lang, "show_comment", 1053, {});
    connect(options, &QAction::triggered, this, &ExtrasCommands::optionsCommand);
    connect(properties, &QAction::triggered, this, &ExtrasCommands::propertiesCommand);
    menu->addActions({options, properties});
}

void ExtrasCommands::addChartAndSettingsTo(QMenu *menu)
{
    QAction *chart = makeMenuAction(m_window, m_lang, "Extra_Chart", 4470, QKeySequence(Qt::Key_F9));
    QAction *settings = makeMenuAction(m_window, m_lang, "Extra_Settings", 4340, {});
    connect(chart, &QAction::triggered, this, &ExtrasCommands::chartCommand);
    connect(settings, &QAction::triggered, this, &ExtrasCommands::settingsCommand);
    menu->addAction(chart);
    menu->addSeparator();
    menu->addAction(settings);
}

void ExtrasCommands::addStationItemTo(QMenu *menu)
{
    QAction *station = makeMenuAction(m_window, m_lang, "Extra_Station", 5345, {});
    connect(station, &QAction::triggered, this, &ExtrasCommands::stationCommand);
    menu->addAction(station);
}

// Each failure shows a message and ends the command, so a station window is opened only for a file
// that was there before or has just been written without error.
void ExtrasCommands::stationCommand()
{
    FileDialogRequest request;
    request.mode = FileDialogMode::Save; // an existing file is opened, a new name makes one
    request.title = m_lang.GetResText(5346);
    request.filters = {{m_lang.GetResText(5347), QStringLiteral("*.kwstation")}};
    request.defaultSuffix = QStringLiteral("kwstation");
    const FileDialogResult chosen = m_files.run(request);
    if (chosen.path.isEmpty())
        return;
    // An existing file goes straight to opening and is not rewritten, even though the dialog was
    // asked in save mode.
    if (!QFileInfo::exists(chosen.path)) {
        const QString profilePath = m_commands.openProfilePath();
        // A new station file refers to a profile on disk by path and checksum, so the profile must
        // have a file and no unsaved changes. Otherwise the read stays empty and takes the same
        // exit as a file that could not be read.
        const LockedProfileRead read =
            profilePath.isEmpty() || m_profile.modified ? LockedProfileRead{} : ReadLockedProfile(profilePath);
        if (!read.profile) {
            m_messages.ShowMessageByCode(kMsgStationNote, m_lang.GetResText(5348).arg(chosen.path));
            return;
        }
        StationFile file;
        // Made absolute so that the path in the file record and in the message does not depend on
        // the working directory.
        file.path = QFileInfo(chosen.path).absoluteFilePath();
        file.station = QSysInfo::machineHostName();
        file.profile = read.profile->path;
        file.sha256 = read.profile->sha256;
        const QString device = ReadSerialDevice(QSettings());
        // A new file starts with one port entry, with the serial device from the settings used for
        // both of its fields.
        file.ports = {{device, device}};
        // WriteStationFile() reports success with an empty string; any other text is the message
        // to show.
        if (const QString error = WriteStationFile(file, m_lang); !error.isEmpty()) {
            m_messages.ShowMessageByCode(kMsgStationNote, error);
            return;
        }
        m_messages.ShowMessageByCode(kMsgStationNote, m_lang.GetResText(5349).arg(file.path, read.profile->name, device));
    }
    QString error;
    // Also reached right after writing, so a new file is opened through the same path as an
    // existing one. A null result comes with its reason in error.
    StationWindow *station = OpenStationWindow(chosen.path, m_lang, QString(), nullptr, &error);
    if (!station) {
        m_messages.ShowMessageByCode(kMsgStationNote, error);
        return;
    }
    bringToFront(station);
}

void ExtrasCommands::optionsCommand()
{
    if (!m_options) {
        m_options = new OptionsWindow(m_capsule, m_profile, m_lang, m_window);
        // Handed over once, when the window is made, so its edits go to the recorder held at that
        // moment.
        m_options->setEditRecorder(m_recordEdit);
    }
    bringToFront(m_options);
}

void ExtrasCommands::settingsCommand()
{
    QSettings settings;
    ProgramSettingsDialog dialog(SendSettings::load(settings), m_lang, m_window);
    // Read before the dialog runs, because StoreLanguage() below overwrites it and the comparison
    // afterwards needs the old value.
    const int storedLanguage = StoredLanguage(settings);
    dialog.setLanguage(storedLanguage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.settings().save(settings);
    StoreLanguage(settings, dialog.language());
    // The note is fetched through a temporary Language for the new choice, so it appears in the
    // language just selected while the running program keeps m_lang. Choosing the same language
    // again shows nothing.
    if (dialog.language() != storedLanguage)
        m_messages.ShowMessageByCode(kMsgLanguageAtNextStart, Language(dialog.language(), m_lang.table())
                                                                  .GetResText(ProgramSettingsDialog::kLanguageNoteText));
}

void ExtrasCommands::propertiesCommand()
{
    if (!m_properties) {
        // The connection state is read here once, as a constructor argument; opening the kept
        // dialog again does not pass it anew.
        m_properties = new PropertiesDialog(m_profile, m_lang, m_link.connected(), m_window);
        m_properties->setEditRecorder(m_recordEdit);
        PropertiesDialog *dialog = m_properties;
        // The lambdas capture plain pointers to the sheet commands and the dialog, so they do not
        // depend on this object. With sheets as the context, Qt drops the connections when either
        // the dialog or sheets is destroyed.
        SheetCommands *sheets = &m_sheets;
        connect(dialog, &PropertiesDialog::printRequested, sheets, [sheets, dialog] { sheets->printDataSheet(dialog); });
        connect(dialog, &PropertiesDialog::previewRequested, sheets, [sheets, dialog] { sheets->preview(dialog); });
        connect(dialog, &PropertiesDialog::pdfRequested, sheets, [sheets, dialog] { sheets->saveAsPdf(dialog); });
    }
    bringToFront(m_properties);
}

void ExtrasCommands::chartCommand()
{
    // Only creation is conditional. Later calls reuse the window, whose content profileShown() has
    // kept up to date meanwhile.
    if (!m_chart)
        m_chart = new ProfileChartWindow(m_capsule, m_lang, m_messages, m_files, m_window);
    bringToFront(m_chart);
}

} // namespace kw
