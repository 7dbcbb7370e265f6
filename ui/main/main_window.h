#pragma once

#include "edit_commands.h"
#include "editor_controller.h"
#include "messages.h"
#include "nominal_voltage_dialog.h"
#include "charger_link.h"
#include "window_services.h"
#include "help_window.h"
#include "options_window.h"
#include "profile_chart_window.h"
#include "properties_dialog.h"
#include "extras_commands.h"
#include "help_commands.h"
#include "link_commands.h"
#include "profile_commands.h"
#include "profile_history.h"
#include "property_table.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;

namespace kw {

class Capsule;
class FileDialogService;
class Language;
class ChargerLink;
class ConditionEditorPanel;
class FileCommands;
class LinkCommands;
class GeneralSettingsPanel;
class OperationPanel;
class ProfileDrop;
class RecentProfilesMenu;
class SectionEditorPanel;
class CompareCommands;
class ExtrasCommands;
class HelpCommands;
class StatusStrip;

/// The main window "kennlinie": the profile editor, its menus and the connection status.
class MainWindow : public QMainWindow, public MessageSink, public ProfileView
{
    Q_OBJECT

public:
    /// Largest window width, twips.
    static constexpr int kMaxWidthTwips = 10900;
    /// Largest window height in Auto mode and in Booster or CAN mode, twips.
    static constexpr int kFullHeightTwips = 8850;
    static constexpr int kUpperHeightTwips = 4550;

    /// Runs the window's load: captions, map, start-up profile ("default.ini" in programFolder), refresh.
    MainWindow(Capsule &capsule, const Language &lang, OpenProfile &profile, const QString &programFolder,
               const WindowServices &services = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) override
    {
        return m_reporter.ShowMessageByCode(code, text, detail);
    }
    /// The window's language, for the details a command puts into its messages.
    int languageOffset() const override { return m_reporter.languageOffset(); }

    /// The profile editor behind the panels.
    EditorController &editor() { return *m_editor; }
    void RefreshGuiFromCapsule(int mode) override;
    void setProfileTitle(const QString &title) override;
    void showStatusNote(const QString &text) override;
    void profileReplaced() override { m_history->restart(); }
    void profileSaved() override { m_history->markSaved(); }
    /// The undo history of the open profile.
    ProfileHistory &history() { return *m_history; }
    EditCommands &editCommands() { return *m_editCommands; }

    ProfileCommands &profileCommands() { return *m_commands; }
    ChargerLink &link() { return m_linkCommands->link(); }
    /// The charger commands; operationRunning() says whether one of them still runs.
    LinkCommands &linkCommands() { return *m_linkCommands; }

    /// Receive (F6), as the menu item runs it.
    void receiveProfileCommand() { m_linkCommands->receiveProfileCommand(); }
    /// Closes the port at once and closes the window (Quit).
    void exitCommand();

    // Extras and Help, as their menu items run them.
    void optionsCommand() { m_extras->optionsCommand(); }
    void propertiesCommand() { m_extras->propertiesCommand(); }
    void chartCommand() { m_extras->chartCommand(); }
    void contextHelpCommand() { m_helpCommands->contextHelpCommand(); }
    void aboutCommand() { m_helpCommands->aboutCommand(); }
    OptionsWindow *optionsWindow() const { return m_extras->optionsWindow(); }
    PropertiesDialog *propertiesDialog() const { return m_extras->propertiesDialog(); }
    ProfileChartWindow *chartWindow() const { return m_extras->chartWindow(); }
    /// The help window once help was asked for, null before.
    HelpWindow *helpWindow() const { return m_helpCommands->helpWindow(); }
    /// MaxFormHeight, twips.
    int maxFormHeightTwips() const { return m_maxFormHeight; }
    /// The window size in twips at the screen's logical resolution.
    QSize sizeInTwips() const;
    int twipsToPixels(int twips) const;

    /// The last answer of the nominal-voltage dialog (SpgKonvertResult): 0 while it waits, 1 adapt all
    /// values, 2 nominal voltage only, 3 cancel.
    int SpgKonvertResult() const { return m_editor->SpgKonvertResult(); }
    /// The nominal-voltage dialog while it waits for its answer, null otherwise.
    NominalVoltageDialog *nominalVoltageDialog() const { return m_editor->nominalVoltageDialog(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// The command objects behind the menus, with the link.
    void createCommands(const WindowServices &services, const QString &programFolder);
    void createMenus();
    /// The status strip and the editor panels.
    QWidget *createEditor();
    /// The status strip and the window's enabled state follow the link.
    void wireLink();
    /// While an exchange runs nothing may change the profile, and the program does not end.
    void setLinkIdle(bool idle);
    QWidget *createProfileArea();
    void applySizeLimits();
    /// Settings that could not be read are said in the status line: the window starts with the defaults.
    void noteUnreadableSettings();
    /// The operation panel shows mode (0 Auto, 1 Booster, 2 CAN): the profile area and the window's
    /// height follow it.
    void operationModeShown(int mode);

    Capsule &m_capsule;
    const Language &m_lang;
    OpenProfile &m_profile;
    std::unique_ptr<MessageBoxService> m_ownMessageBox;
    std::unique_ptr<FileDialogService> m_ownFileDialog;
    MessageBoxReporter m_reporter;
    std::unique_ptr<ProfileCommands> m_commands;

    EditorController *m_editor;
    ProfileHistory *m_history;
    EditCommands *m_editCommands = nullptr;
    bool m_closeAccepted = false;       ///< the user agreed to close; the program is ending
    bool m_exitChosen = false;          ///< Exit: the window closes once the line's operation has ended
    bool m_shownOnce = false;
    int m_maxFormHeight = kFullHeightTwips; ///< MaxFormHeight, twips
    FileDialogService *m_fileDialog = nullptr; ///< the file dialog the window's commands use
    CompareCommands *m_compare = nullptr;
    ExtrasCommands *m_extras = nullptr;
    HelpCommands *m_helpCommands = nullptr;

    // Menu items.
    FileCommands *m_fileCommands = nullptr;
    RecentProfilesMenu *m_recentProfiles = nullptr;
    ProfileDrop *m_profileDrop = nullptr;
    QAction *m_quit = nullptr;

    // The commands that talk to the charger, with the link.
    std::unique_ptr<LinkCommands> m_linkCommands;

    /// General settings, operation mode with shutdown limits, and the charging profile.
    std::array<QWidget *, 3> m_editorAreas{};

    StatusStrip *m_statusStrip = nullptr;
};

} // namespace kw
