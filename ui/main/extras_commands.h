#pragma once

#include "open_profile.h"

#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

namespace kw {

class Capsule;
class FileDialogService;
class Language;
class LinkCommands;
class MessageSink;
class OptionsWindow;
class ProfileChartWindow;
class ProfileCommands;
class PropertiesDialog;
class SheetCommands;
struct OpenProfile;

/// The Extras menu's own windows: Options, Properties with the data sheet, the profile chart (each
/// modeless and kept once) and the program's settings.
class ExtrasCommands : public QObject
{
    Q_OBJECT

public:
    /// window: the main window, parent of the windows these commands open. An open properties dialog
    /// follows the file name that commands gives the profile.
    ExtrasCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                   FileDialogService &files, SheetCommands &sheets, ProfileCommands &commands,
                   const LinkCommands &link, QWidget *window);

    /// Options and Properties.
    void addProfileWindowsTo(QMenu *menu);
    /// Profile chart (F9), a separator and Settings.
    void addChartAndSettingsTo(QMenu *menu);
    /// Production station...
    void addStationItemTo(QMenu *menu);

    void optionsCommand();
    /// The program's settings (what a send does besides sending, the interface language).
    void settingsCommand();
    /// The comment and the data sheet.
    void propertiesCommand();
    /// The profile drawn as a chart.
    void chartCommand();
    /// Opens the window of a station file, or makes a new file first from the open profile (saved, as
    /// the station locks the file's bytes) and the serial port setting.
    void stationCommand();

    /// The windows while they are open, null otherwise.
    OptionsWindow *optionsWindow() const { return m_options; }
    PropertiesDialog *propertiesDialog() const { return m_properties; }
    ProfileChartWindow *chartWindow() const { return m_chart; }

    /// The editor shows the profile afresh (mode 0: a whole profile): the open options, properties and
    /// chart follow.
    void profileShown(int mode);
    /// Where the options' and the properties' changes go to be undone.
    void setEditRecorder(ProfileEditRecorder recorder) { m_recordEdit = std::move(recorder); }

private:
    Capsule &m_capsule;
    OpenProfile &m_profile;
    const Language &m_lang;
    MessageSink &m_messages;
    FileDialogService &m_files;
    SheetCommands &m_sheets;
    ProfileCommands &m_commands;
    const LinkCommands &m_link;
    QWidget *m_window;
    QPointer<OptionsWindow> m_options;
    QPointer<PropertiesDialog> m_properties;
    QPointer<ProfileChartWindow> m_chart;
    ProfileEditRecorder m_recordEdit;
};

} // namespace kw
