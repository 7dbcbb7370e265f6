#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

namespace kw {

class HelpViewer;
class HelpWindow;
class Language;

/// The Help menu: the manual at the focused control's topic (F1) or at its contents, and the about box.
class HelpCommands : public QObject
{
    Q_OBJECT

public:
    /// viewer: a viewer given by the caller, else the program's own help window; window: the main
    /// window, whose focused control F1 asks for.
    HelpCommands(const Language &lang, HelpViewer *viewer, QWidget *window);

    /// F1 (the topic), Contents, a separator and About.
    void addTo(QMenu *menu);
    /// F1: the manual at the topic of the focused control (helpTopicOf), else at its contents.
    void contextHelpCommand();
    void helpContentsCommand();
    void aboutCommand();
    /// The help window once help was asked for, null before.
    HelpWindow *helpWindow() const { return m_help; }

private:
    /// The manual at context (0: the contents).
    void showHelp(int context);

    const Language &m_lang;
    HelpViewer *m_viewer;
    QWidget *m_window;
    QPointer<HelpWindow> m_help;
};

} // namespace kw
