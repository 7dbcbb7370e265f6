/*
 * Adds the Help menu's items and opens what they ask for. F1 and Contents both end in showHelp,
 * with the focused control's topic or 0, which uses the caller's viewer if there is one and
 * otherwise a help window made on first use and kept.
 */
#include "help_commands.h"

#include "about_dialog.h"
#include "editor_layout.h"
#include "help_window.h"
#include "window_services.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>

namespace kw {

HelpCommands::HelpCommands(const Language &lang, HelpViewer *viewer, QWidget *window)
    : QObject(window), m_lang(lang), m_viewer(viewer), m_window(window)
{
}

void HelpCommands::addTo(QMenu *menu)
{
    QAction *topic = makeMenuAction(m_window, m_lang, "HelpF1", 1071, QKeySequence(Qt::Key_F1));
    QAction *contents = makeMenuAction(m_window, m_lang, "HelpContents", 1072, {});
    QAction *about = makeMenuAction(m_window, m_lang, "HelpAbout", 1073, {});
    connect(topic, &QAction::triggered, this, &HelpCommands::contextHelpCommand);
    connect(contents, &QAction::triggered, this, &HelpCommands::helpContentsCommand);
    connect(about, &QAction::triggered, this, &HelpCommands::aboutCommand);
    menu->addActions({topic, contents});
    menu->addSeparator();
    menu->addAction(about);
}

void HelpCommands::showHelp(int context)
{
    if (m_viewer) {
        m_viewer->showHelp(context);
        return;
    }
    // The QPointer turns null when the window is deleted, so the next request makes a new one.
    if (!m_help)
        m_help = new HelpWindow(m_lang, m_window);
    m_help->showTopic(context);
    m_help->show();
    // A help window that is already open may lie behind others; show alone would not bring it
    // forward.
    m_help->raise();
    m_help->activateWindow();
}

void HelpCommands::contextHelpCommand()
{
    // The control that has the focus; a part of a control (a spin box's line edit) asks for the control.
    const QWidget *focus = QApplication::focusWidget();
    // The focus may be nowhere or in another window of the program, such as the help window
    // itself; both cases open the contents.
    showHelp(focus && focus->window() == m_window ? helpTopicOf(focus) : 0);
}

void HelpCommands::helpContentsCommand()
{
    showHelp(0);
}

void HelpCommands::aboutCommand()
{
    AboutDialog about(m_lang, QSettings().value(QLatin1String(kWebAddressSetting)).toString(), m_window);
    about.exec();
}

} // namespace kw
