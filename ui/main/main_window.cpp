/*
 * Builds the main window and joins the editor, the menus, the status strip and the commands that
 * work on one shared Capsule and OpenProfile. The constructor creates the commands first, then the
 * menus that list them, then the editor area, and only then connects the link's signals and loads
 * the startup profile. While an exchange with the charger runs, the link's idle signal switches
 * off whatever could change the profile. Exit and an ordinary close both end in closeEvent, which
 * may refuse several times before it lets the window go. Lengths are kept in twips and turned into
 * pixels with the screen's resolution, and the operation mode decides how tall the window may get.
 */
#include "main_window.h"

#include "compare_commands.h"
#include "condition_editor_panel.h"
#include "editor_layout.h"
#include "field_status_notes.h"
#include "file_commands.h"
#include "general_settings_panel.h"
#include "num_edit.h"
#include "operation_panel.h"
#include "profile_drop.h"
#include "qt_file_dialog.h"
#include "qt_message_box.h"
#include "recent_profiles_menu.h"
#include "section_editor_panel.h"
#include "settings_problem.h"
#include "sheet_commands.h"
#include "status_strip.h"
#include "string_table.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kw {

namespace {

constexpr int kTitleText = 1001;
constexpr int kTextSettingsNotRead = 4833;

} // namespace

// The order of the calls matters. createCommands dereferences m_fileDialog, so that is set first;
// createMenus adds items of the commands and creates m_editCommands, which watchFields uses once
// the central widget exists; wireLink connects to m_statusStrip, which createEditor creates. A
// message box or file dialog passed in services is used as it is and not owned; the window makes
// its own only when the pointer is null.
MainWindow::MainWindow(Capsule &capsule, const Language &lang, OpenProfile &profile, const QString &programFolder,
                       const WindowServices &services, QWidget *parent)
    : QMainWindow(parent), m_capsule(capsule), m_lang(lang), m_profile(profile),
      m_ownMessageBox(services.messageBox ? nullptr : std::make_unique<QtMessageBox>(this, &lang)),
      m_ownFileDialog(services.fileDialog ? nullptr : std::make_unique<QtFileDialog>(this)),
      m_reporter(services.messageBox ? *services.messageBox : *m_ownMessageBox, lang),
      m_editor(new EditorController(capsule, profile, lang, *this, this)),
      m_history(new ProfileHistory(capsule, profile, this))
{
    m_fileDialog = services.fileDialog ? services.fileDialog : m_ownFileDialog.get();
    setObjectName(QStringLiteral("kennlinie"));
    createCommands(services, programFolder);

    // Load sequence: captions and menus, title, status texts, areas with their captions.
    createMenus();
    setProfileTitle(m_lang.GetResText(kTitleText));
    setCentralWidget(createEditor());
    statusBar()->setObjectName(QStringLiteral("statusLine"));
    m_editor->fitCaptionBoxes(); // once the boxes carry the window's font
    m_editCommands->watchFields(centralWidget());
    m_maxFormHeight = kFullHeightTwips;
    m_profile.comment.clear();
    wireLink();

    new FieldStatusNotes(m_lang, this, *this);
    m_editor->start();
    // Loaded only after the menus, the editor and the link's signals are in place, so what loading
    // reports back to the window finds its targets ready.
    m_commands->LoadStartupProfile();

    applySizeLimits();
    // The window opens at the largest size that applySizeLimits has just allowed, so the limits
    // have to be set before this.
    resize(maximumSize());
    noteUnreadableSettings();
}

// An empty problem text means there is nothing to report. The note has no timeout, unlike those of
// showStatusNote.
void MainWindow::noteUnreadableSettings()
{
    const QSettings settings;
    const QString problem = SettingsFileProblem(settings, m_lang.offset());
    if (problem.isEmpty())
        return;
    // Until another note replaces it: the window may not be in sight yet when it is built.
    statusBar()->showMessage(
        m_lang.GetResText(kTextSettingsNotRead).arg(QDir::toNativeSeparators(ShownSettingsFileName(settings)), problem));
}

// Creates the command objects in order of dependence: m_linkCommands takes a reference to
// m_commands, and m_compare and m_extras take references to both. The edit recorder of m_history
// goes to the editor and to m_extras alike, so both record into the same history.
void MainWindow::createCommands(const WindowServices &services, const QString &programFolder)
{
    m_commands = std::make_unique<ProfileCommands>(m_capsule, m_profile, m_lang, *this, *m_fileDialog, *this,
                                                   programFolder);
    // The last argument answers whether the profile is settled: it returns false as long as the
    // nominal-voltage dialog still waits for its answer.
    m_linkCommands = std::make_unique<LinkCommands>(m_capsule, m_profile, m_lang, *this, *m_commands, *this, services, this,
                                                    [this] { return !m_editor->raiseNominalVoltageDialog(); });
    auto *sheets = new SheetCommands(m_capsule, m_profile, m_lang, *this, *m_fileDialog,
                                     [this](int id) { return link().identityRowReceived(id); }, this);
    m_compare = new CompareCommands(m_capsule, m_profile, m_lang, *this, *m_fileDialog, *m_commands, *m_linkCommands, this);
    m_extras = new ExtrasCommands(m_capsule, m_profile, m_lang, *this, *m_fileDialog, *sheets, *m_commands, *m_linkCommands, this);
    m_helpCommands = new HelpCommands(m_lang, services.helpViewer, this);
    m_editor->setEditRecorder(m_history->recorder());
    m_extras->setEditRecorder(m_history->recorder());
    connect(m_compare, &CompareCommands::propertyRequested, m_editor, &EditorController::focusProperty);
    connect(m_linkCommands.get(), &LinkCommands::propertyRequested, m_editor, &EditorController::focusProperty);
}

// Lays out the status strip on top, the general and operation panels side by side below it, and
// the profile area under them. The caller hands the returned widget to setCentralWidget, which
// takes ownership.
QWidget *MainWindow::createEditor()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("editorContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(twipsToPixels(120), twipsToPixels(45), twipsToPixels(120), twipsToPixels(90));
    contentLayout->setSpacing(twipsToPixels(90));
    m_statusStrip = new StatusStrip(m_lang, twipsToPixels(60), twipsToPixels(2400));
    contentLayout->addWidget(m_statusStrip);
    auto *upper = new QHBoxLayout;
    upper->setSpacing(twipsToPixels(120));
    // The panels are created here because the lines below, and createProfileArea, fetch them from
    // m_editor.
    m_editor->createPanels(twipsToPixels(45), twipsToPixels(360));
    connect(m_editor, &EditorController::operationModeShown, this, &MainWindow::operationModeShown);
    connect(m_editor, &EditorController::profileShown, m_extras, &ExtrasCommands::profileShown);
    connect(m_editor, &EditorController::valueStored, m_extras, [this] { m_extras->profileShown(1); });
    // The position in this list counts: operationModeShown hides entry 2, the profile area, while
    // setLinkIdle goes through the whole list.
    m_editorAreas = {m_editor->general(), m_editor->operation(), createProfileArea()};
    upper->addWidget(m_editor->general(), 1, Qt::AlignTop);
    upper->addWidget(m_editor->operation(), 1);
    contentLayout->addLayout(upper);
    contentLayout->addWidget(m_editorAreas[2]);
    contentLayout->addStretch(1);
    return content;
}

void MainWindow::wireLink()
{
    connect(m_linkCommands.get(), &LinkCommands::connectionChanged, m_statusStrip, &StatusStrip::showConnection);
    connect(m_linkCommands.get(), &LinkCommands::chargerTypeChanged, m_statusStrip, &StatusStrip::setChargerType);
    connect(m_linkCommands.get(), &LinkCommands::idleChanged, this, &MainWindow::setLinkIdle);
}

MainWindow::~MainWindow() = default;

// A twip is 1/1440 inch, so at 96 dpi 120 twips become 8 pixels and 45 become 3.
int MainWindow::twipsToPixels(int twips) const
{
    return qRound(twips * logicalDpiY() / 1440.0);
}

// The reverse conversion, with the resolution of each axis: 800 pixels at 96 dpi give 12000 twips.
QSize MainWindow::sizeInTwips() const
{
    return QSize(qRound(width() * 1440.0 / logicalDpiX()), qRound(height() * 1440.0 / logicalDpiY()));
}

void MainWindow::createMenus()
{
    // Adds a menu to the menu bar with its caption from the string table; name becomes only the
    // object name and is not shown.
    auto menu = [this](const char *name, int textId) {
        QMenu *m = menuBar()->addMenu(m_lang.GetResText(textId));
        m->setObjectName(QLatin1String(name));
        return m;
    };

    QMenu *profileMenu = menu("Profile_Mnu", 1010);
    m_fileCommands = new FileCommands(*m_commands, m_lang, this);
    m_fileCommands->addTo(profileMenu);
    m_recentProfiles = new RecentProfilesMenu(*m_commands, m_lang, *this, this);
    m_recentProfiles->addTo(profileMenu);
    m_profileDrop = new ProfileDrop(this, [this](const QString &path) { m_commands->LoadProfileFrom(path); });
    m_compare->addFileItemTo(profileMenu);
    profileMenu->addSeparator();
    m_linkCommands->addProfileItemsTo(profileMenu);
    profileMenu->addSeparator();
    m_quit = makeMenuAction(this, m_lang, "Quitter", 1017, {});
    profileMenu->addAction(m_quit);

    // Created before the constructor calls watchFields on it, and it needs m_history and m_editor,
    // which the initializer list has already made.
    m_editCommands = new EditCommands(*m_history, *m_editor, m_lang, this);
    m_editCommands->addTo(menu("Edit_Mnu", 4790));

    QMenu *connMenu = menu("conn_menu", 1030);
    m_linkCommands->addConnectionItemsTo(connMenu);
    connMenu->addSeparator();
    m_compare->addConnectionItemsTo(connMenu);

    QMenu *extras = menu("extra1", 1050);
    m_linkCommands->addInfoItemTo(extras);
    m_extras->addProfileWindowsTo(extras);
    m_compare->addExtrasItemTo(extras);
    m_extras->addStationItemTo(extras);
    m_extras->addChartAndSettingsTo(extras);

    m_helpCommands->addTo(menu("Help", 1070));

    connect(m_quit, &QAction::triggered, this, &MainWindow::exitCommand);
}

QWidget *MainWindow::createProfileArea()
{
    const int spacing = twipsToPixels(45);
    auto *profileArea = new QWidget;
    profileArea->setObjectName(QStringLiteral("ProfileArea"));
    QGridLayout *grid = makeArea(profileArea, "LabelLadeKennl", m_lang.GetResText(1200), spacing);

    grid->addWidget(m_editor->sections(), 0, 0, 2, 2);
    grid->addWidget(m_editor->conditions(), 2, 0, 1, 2); // the forward transition conditions
    return profileArea;
}

// The title is shortened to the window's width before the marks are doubled, since Qt shows a
// doubled mark as a single one. A title "A[*]" is passed on as "A[*][*][*]": the first pair shows
// as "[*]", and the last is the place of the modified mark.
void MainWindow::setProfileTitle(const QString &title)
{
    const QFontMetrics metrics(font());
    // "[*]" is where the modified mark appears; one the title itself holds stays text.
    QString fitted = FitTextToWidth(title, width(), [&metrics](const QString &t) { return metrics.horizontalAdvance(t); });
    setWindowTitle(fitted.replace(QLatin1String("[*]"), QLatin1String("[*][*]")) + QLatin1String("[*]"));
}

// The note disappears after 8000 milliseconds, or earlier when another replaces it.
void MainWindow::showStatusNote(const QString &text)
{
    statusBar()->showMessage(text, 8000);
}

void MainWindow::setLinkIdle(bool idle)
{
    m_quit->setEnabled(idle);
    m_editCommands->setIdle(idle);
    // Nor may the profile change under a transfer: a send goes out as it stood when it started, and a
    // receive fills the editor. The window stays readable.
    m_fileCommands->setIdle(idle);
    m_recentProfiles->setIdle(idle);
    m_profileDrop->setIdle(idle);
    m_compare->setIdle(idle);
    for (QWidget *area : m_editorAreas) {
        if (area)
            area->setEnabled(idle);
    }
}

void MainWindow::exitCommand()
{
    // Exit works at any time: what runs on the line ends at once, without a logout.
    m_exitChosen = true;
    m_linkCommands->exitCommand();
    if (m_linkCommands->operationRunning()) {
        // Queued, so close() runs from the event loop and not inside the signal, while the ending
        // operation is still on the stack.
        connect(m_linkCommands.get(), &LinkCommands::operationFinished, this, &MainWindow::close, Qt::QueuedConnection);
        return;
    }
    close();
}

void MainWindow::RefreshGuiFromCapsule(int mode)
{
    m_editor->RefreshGuiFromCapsule(mode);
}

// Mode 0 shows the profile area and allows the full height; any other mode hides it and uses the
// smaller height.
void MainWindow::operationModeShown(int mode)
{
    // Booster and CAN chargers take no charging profile: its area is out of sight.
    m_editorAreas[2]->setVisible(mode == 0);
    m_maxFormHeight = mode == 0 ? kFullHeightTwips : kUpperHeightTwips;
    if (optionsWindow())
        optionsWindow()->showProfile(); // the option cannot be changed in CAN mode
    // The new limits come first, because the resize reads maximumHeight(); the width stays as the
    // user left it.
    applySizeLimits();
    resize(width(), maximumHeight());
}

void MainWindow::applySizeLimits()
{
    // The designed limits, unless the editors need more room in this font (captions are never clipped).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Read after the pending layout requests are delivered, so that an area just shown or hidden
    // already counts in the hint.
    const QSize needed = centralWidget() ? centralWidget()->minimumSizeHint() : QSize();
    const int chrome = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    // The larger value wins: if the designed width comes to 640 pixels and the editors need 700,
    // the limit is 700.
    const int width = std::max(twipsToPixels(kMaxWidthTwips), needed.width());
    int height = twipsToPixels(m_maxFormHeight) + statusBar()->sizeHint().height();
    // Only the full-height form grows with the editors' needs; with the profile area hidden, the
    // height stays at the designed value plus the status bar.
    if (m_maxFormHeight == kFullHeightTwips)
        height = std::max(height, needed.height() + chrome);
    setMaximumSize(width, height);
}

// Qt also sends this event when the window is shown again, so the focus is set on the first
// showing only and later stays where the user had it.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Ready to type: the first editor has the focus with its text selected.
    m_editor->general()->editor(0)->setFocus(Qt::OtherFocusReason);
    m_editor->general()->editor(0)->selectAll();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The change back is put off to the event loop, so the current state change finishes first.
    // Clearing the flag brings another WindowStateChange, but without the maximized bit, so this
    // does not repeat.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // Maximising gives the largest allowed size, as a normal window.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            resize(maximumSize());
        });
    }
}

// A close can take several passes. With a modified profile and an open link, the first pass asks
// about saving, notes the consent in m_closeAccepted, ignores the event and starts the logout.
// When that has ended, a new close() skips the question, finds the link closed and is accepted.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (link().busy() || m_linkCommands->operationRunning()) {
        // A transfer is running: end it first; the user can close again once it has stopped.
        if (!m_exitChosen)
            link().abortTransfer();
        event->ignore();
        return;
    }
    // Qt sends another close when the window is destroyed; the user has answered already.
    const bool mayClose = m_closeAccepted || !m_profile.modified || m_commands->AskSaveProfile();
    // The nominal-voltage change still waits for its answer, whatever the save prompt said.
    if (m_editor->raiseNominalVoltageDialog() || !mayClose) {
        // m_closeAccepted stays unset here, so the next attempt asks about saving again if the
        // profile is still modified.
        event->ignore();
        return;
    }
    m_closeAccepted = true;
    if (link().isOpen()) {
        // The logout runs on the line like every exchange; the window closes once it has ended.
        event->ignore();
        // The timer lets the callback return before the window closes, and with the window as its
        // context it does not fire once the window is gone.
        m_linkCommands->closeConnection([this] { QTimer::singleShot(0, this, &MainWindow::close); });
        return;
    }
    event->accept();
}

} // namespace kw
