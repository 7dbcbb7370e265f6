#include "main_window.h"

#include "capsule.h"
#include "compare_commands.h"
#include "condition_editor_panel.h"
#include "editor_layout.h"
#include "extras_commands.h"
#include "file_commands.h"
#include "general_settings_panel.h"
#include "help_commands.h"
#include "link_commands.h"
#include "num_edit.h"
#include "operation_panel.h"
#include "profile_drop.h"
#include "qt_file_dialog.h"
#include "qt_message_box.h"
#include "recent_profiles_menu.h"
#include "section_editor_panel.h"
#include "sheet_commands.h"
#include "status_strip.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kw {

namespace {

constexpr int kTitleText = 1001;

} // namespace

MainWindow::MainWindow(Capsule &capsule, const Language &lang, OpenProfile &profile, const QString &programFolder,
                       const WindowServices &services, QWidget *parent)
    : QMainWindow(parent), m_capsule(capsule), m_lang(lang), m_profile(profile),
      m_ownMessageBox(services.messageBox ? nullptr : std::make_unique<QtMessageBox>(this, &lang)),
      m_ownFileDialog(services.fileDialog ? nullptr : std::make_unique<QtFileDialog>(this)),
      m_reporter(services.messageBox ? *services.messageBox : *m_ownMessageBox, lang),
      m_binding(capsule, profile, lang)
{
    m_binding.refresh = [this](int mode) { RefreshGuiFromCapsule(mode); };
    m_binding.message = [this](int code) { return ShowMessageByCode(code, QString()); };
    m_binding.stored = [this] {
        if (chartWindow())
            chartWindow()->showProfile();
    };
    m_fileDialog = services.fileDialog ? services.fileDialog : m_ownFileDialog.get();
    setObjectName(QStringLiteral("kennlinie"));
    createCommands(services, programFolder);

    // Load sequence: captions and menus, title, status texts, areas with their captions.
    createMenus();
    setProfileTitle(m_lang.GetResText(kTitleText));
    setCentralWidget(createEditor());
    m_maxFormHeight = kFullHeightTwips;
    m_profile.comment.clear();
    wireLink();

    for (NumEdit *edit : findChildren<NumEdit *>())
        edit->setOutOfRangeHint(m_lang.GetResText(4040));
    // While the nominal-voltage dialog waits, its editor takes no input and points to the dialog.
    m_general->editor(0)->setInputGuard([this] { return !raiseNominalVoltageDialog(); });

    m_sections->start();
    m_conditions->fillTypeList();
    m_commands->LoadStartupProfile();

    applySizeLimits();
    resize(maximumSize());
}

void MainWindow::createCommands(const WindowServices &services, const QString &programFolder)
{
    m_commands = std::make_unique<ProfileCommands>(m_capsule, m_profile, m_lang, *this, *m_fileDialog, *this,
                                                   programFolder);
    m_linkCommands = std::make_unique<LinkCommands>(m_capsule, m_profile, m_lang, *this, *m_commands, *this, services, this,
                                                    [this] { return !raiseNominalVoltageDialog(); });
    auto *sheets = new SheetCommands(m_capsule, m_profile, m_lang, *this, *m_fileDialog,
                                     [this](int id) { return link().identityRowReceived(id); }, this);
    m_compare = new CompareCommands(m_capsule, m_profile, m_lang, *this, *m_fileDialog, *m_commands, *m_linkCommands, this);
    m_extras = new ExtrasCommands(m_capsule, m_profile, m_lang, *this, *m_fileDialog, *sheets, *m_linkCommands, this);
    m_helpCommands = new HelpCommands(m_lang, services.helpViewer, this);
    connect(m_compare, &CompareCommands::propertyRequested, this, &MainWindow::focusProperty);
    connect(m_linkCommands.get(), &LinkCommands::propertyRequested, this, &MainWindow::focusProperty);
}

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
    const int spacing = twipsToPixels(45);
    m_general = new GeneralSettingsPanel(m_binding, spacing);
    m_operation = new OperationPanel(m_binding, spacing);
    m_editorAreas = {m_general, m_operation, createProfileArea()};
    for (EditorPanel *panel : std::initializer_list<EditorPanel *>{m_general, m_operation})
        m_captionTexts.append(panel->captionTexts());
    connect(m_general, &GeneralSettingsPanel::nominalVoltageEdited, this, &MainWindow::changeNominalVoltage);
    connect(m_operation, &OperationPanel::operationModeShown, this, &MainWindow::operationModeShown);
    upper->addWidget(m_general, 1, Qt::AlignTop);
    upper->addWidget(m_operation, 1);
    contentLayout->addLayout(upper);
    contentLayout->addWidget(m_editorAreas[2]);
    contentLayout->addStretch(1);

    // Widths are measured once the boxes carry the window's font.
    for (const auto &[box, texts] : m_captionTexts) {
        int width = 0;
        for (const QString &t : texts)
            width = std::max(width, box->fontMetrics().horizontalAdvance(t));
        box->setMinimumWidth(width + 12); // frame and text margins of the line edit
    }
    m_captionTexts.clear();
    return content;
}

void MainWindow::wireLink()
{
    connect(m_linkCommands.get(), &LinkCommands::connectionChanged, m_statusStrip, &StatusStrip::showConnection);
    connect(m_linkCommands.get(), &LinkCommands::chargerTypeChanged, m_statusStrip, &StatusStrip::setChargerType);
    connect(m_linkCommands.get(), &LinkCommands::idleChanged, this, &MainWindow::setLinkIdle);
}

MainWindow::~MainWindow() = default;

int MainWindow::twipsToPixels(int twips) const
{
    return qRound(twips * logicalDpiY() / 1440.0);
}

QSize MainWindow::sizeInTwips() const
{
    return QSize(qRound(width() * 1440.0 / logicalDpiX()), qRound(height() * 1440.0 / logicalDpiY()));
}

void MainWindow::createMenus()
{
    auto text = [this](int id) { return m_lang.GetResText(id); };
    auto action = [this](QMenu *menu, const char *name, int textId, const QKeySequence &key = {}) {
        QAction *a = makeMenuAction(this, m_lang, name, textId, key);
        menu->addAction(a);
        return a;
    };
    auto menu = [this, &text](const char *name, int textId) {
        QMenu *m = menuBar()->addMenu(text(textId));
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
    m_quit = action(profileMenu, "Quitter", 1017);

    QMenu *connMenu = menu("conn_menu", 1030);
    m_linkCommands->addConnectionItemsTo(connMenu);
    connMenu->addSeparator();
    m_compare->addConnectionItemsTo(connMenu);

    QMenu *extras = menu("extra1", 1050);
    m_linkCommands->addInfoItemTo(extras);
    connect(action(extras, "Extra_Options", 1052), &QAction::triggered, m_extras, &ExtrasCommands::optionsCommand);
    connect(action(extras, "show_comment", 1053), &QAction::triggered, m_extras, &ExtrasCommands::propertiesCommand);
    m_compare->addExtrasItemTo(extras);
    connect(action(extras, "Extra_Chart", 4470, QKeySequence(Qt::Key_F9)), &QAction::triggered, m_extras,
            &ExtrasCommands::chartCommand);
    extras->addSeparator();
    connect(action(extras, "Extra_Settings", 4340), &QAction::triggered, m_extras, &ExtrasCommands::settingsCommand);

    QMenu *help = menu("Help", 1070);
    connect(action(help, "HelpF1", 1071, QKeySequence(Qt::Key_F1)), &QAction::triggered, m_helpCommands,
            &HelpCommands::contextHelpCommand);
    connect(action(help, "HelpContents", 1072), &QAction::triggered, m_helpCommands, &HelpCommands::helpContentsCommand);
    help->addSeparator();
    connect(action(help, "HelpAbout", 1073), &QAction::triggered, m_helpCommands, &HelpCommands::aboutCommand);

    connect(m_quit, &QAction::triggered, this, &MainWindow::exitCommand);
}

QWidget *MainWindow::createProfileArea()
{
    const int spacing = twipsToPixels(45);
    auto *profileArea = new QWidget;
    profileArea->setObjectName(QStringLiteral("ProfileArea"));
    QGridLayout *grid = makeArea(profileArea, "LabelLadeKennl", m_lang.GetResText(1200), spacing);

    m_sections = new SectionEditorPanel(m_binding, spacing);
    m_captionTexts.append(m_sections->captionTexts());
    grid->addWidget(m_sections, 0, 0, 2, 2);
    connect(m_sections, &SectionEditorPanel::sectionSelected, this, [this] {
        m_conditions->sectionChanged();
        RefreshGuiFromCapsule(1);
    });

    // Forward transition conditions.
    m_conditions = new ConditionEditorPanel(m_binding, spacing, twipsToPixels(360));
    m_captionTexts.append(m_conditions->captionTexts());
    grid->addWidget(m_conditions, 2, 0, 1, 2);
    return profileArea;
}

int MainWindow::ShowMessageByCode(int code, const QString &text, const QString &detail)
{
    return m_reporter.ShowMessageByCode(code, text, detail);
}

void MainWindow::setProfileTitle(const QString &title)
{
    const QFontMetrics metrics(font());
    setWindowTitle(FitTextToWidth(title, width(), [&metrics](const QString &t) { return metrics.horizontalAdvance(t); }));
}

void MainWindow::setLinkIdle(bool idle)
{
    m_quit->setEnabled(idle);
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

ChargerLink &MainWindow::link()
{
    return m_linkCommands->link();
}

void MainWindow::exitCommand()
{
    link().exitCommand();
    close();
}

void MainWindow::applySizeLimits()
{
    // The designed limits, unless the editors need more room in this font (captions are never clipped).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize needed = centralWidget() ? centralWidget()->minimumSizeHint() : QSize();
    const int chrome = menuBar()->sizeHint().height();
    const int width = std::max(twipsToPixels(kMaxWidthTwips), needed.width());
    int height = twipsToPixels(m_maxFormHeight);
    if (m_maxFormHeight == kFullHeightTwips)
        height = std::max(height, needed.height() + chrome);
    setMaximumSize(width, height);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Ready to type: the first editor has the focus with its text selected.
    m_general->editor(0)->setFocus(Qt::OtherFocusReason);
    m_general->editor(0)->selectAll();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // Maximising gives the largest allowed size, as a normal window.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            resize(maximumSize());
        });
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (link().busy()) {
        // A transfer is running: end it first; the user can close again once it has stopped.
        link().abortTransfer();
        event->ignore();
        return;
    }
    // Qt sends another close when the window is destroyed; the user has answered already.
    const bool mayClose = m_closeAccepted || !m_profile.modified || m_commands->AskSaveProfile();
    // The nominal-voltage change still waits for its answer, whatever the save prompt said.
    if (raiseNominalVoltageDialog() || !mayClose) {
        event->ignore();
        return;
    }
    m_closeAccepted = true;
    link().DisconnectZLT();
    event->accept();
}

} // namespace kw
