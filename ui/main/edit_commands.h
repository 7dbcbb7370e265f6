#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace kw {

class EditorController;
class Language;
class ProfileHistory;

/// The Edit menu: Undo (Ctrl+Z) and Redo (Ctrl+Y, Ctrl+Shift+Z), named by the edit they take back or
/// make again ("Undo Maximum charging current"). An undone or redone edit is shown in the editor with
/// the focus on its field, and the window's modified mark follows the history.
class EditCommands : public QObject
{
    Q_OBJECT

public:
    EditCommands(ProfileHistory &history, EditorController &editor, const Language &lang, QWidget *window);

    void addTo(QMenu *menu);
    /// While the charger link is busy the profile must not change: the items are disabled.
    void setIdle(bool idle);
    /// The fields below editor give Ctrl+Z and Ctrl+Y to the window unless they hold typed text of
    /// their own, which they take back first.
    void watchFields(QWidget *editor);

    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void undo();
    void redo();
    void showRestored(int id);
    void update();

    ProfileHistory &m_history;
    EditorController &m_editor;
    const Language &m_lang;
    QWidget *m_window;
    QAction *m_undo;
    QAction *m_redo;
    bool m_idle = true;
};

} // namespace kw
