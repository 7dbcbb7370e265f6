/*
 * Offers undo and redo of the profile history as menu actions and decides, key by key, whether a
 * text field or the window gets the shortcut. undo() and redo() only ask the history for a step;
 * its restored signal brings the result into the editor through showRestored(), and its changed
 * signal brings the actions up to date through update(). watchFields() finds only the fields that
 * exist when it is called, so the editor must be built first.
 */
#include "edit_commands.h"

#include "editor_controller.h"
#include "editor_layout.h"
#include "profile_history.h"
#include "string_table.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace kw {

namespace {

// The named texts take the edit's name as their argument; the plain ones stand in when the history
// gives no name.
constexpr int kUndoNamed = 4791;
constexpr int kRedoNamed = 4792;
constexpr int kUndo = 4793;
constexpr int kRedo = 4794;

/// Text a field holds that the user typed and has not yet entered.
bool HoldsTypedText(QObject *field)
{
    auto *edit = qobject_cast<QLineEdit *>(field);
    if (!edit)
        edit = field->findChild<QLineEdit *>(); // the text field of a spin box
    // Typing sets isModified() and setText() clears it, so a text put there by the program does
    // not count as typed.
    return edit && !edit->isReadOnly() && edit->isModified();
}

} // namespace

EditCommands::EditCommands(ProfileHistory &history, EditorController &editor, const Language &lang, QWidget *window)
    : QObject(window), m_history(history), m_editor(editor), m_lang(lang), m_window(window),
      m_undo(makeMenuAction(window, lang, "undo_edit", kUndo, QKeySequence::Undo)),
      m_redo(makeMenuAction(window, lang, "redo_edit", kRedo, QKeySequence(Qt::CTRL | Qt::Key_Y)))
{
    // Replaces the single shortcut given when the action was made, so Ctrl+Y is listed again.
    m_redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(m_undo, &QAction::triggered, this, &EditCommands::undo);
    connect(m_redo, &QAction::triggered, this, &EditCommands::redo);
    connect(&m_history, &ProfileHistory::changed, this, &EditCommands::update);
    connect(&m_history, &ProfileHistory::restored, this, &EditCommands::showRestored);
    connect(&m_history, &ProfileHistory::modifiedChanged, window, &QWidget::setWindowModified);
    update();
}

void EditCommands::addTo(QMenu *menu)
{
    menu->addAction(m_undo);
    menu->addAction(m_redo);
}

void EditCommands::setIdle(bool idle)
{
    m_idle = idle;
    update();
}

void EditCommands::watchFields(QWidget *editor)
{
    for (QLineEdit *edit : editor->findChildren<QLineEdit *>())
        edit->installEventFilter(this);
    // A spin box hands the key to its text field itself, past that field's filters.
    for (QAbstractSpinBox *box : editor->findChildren<QAbstractSpinBox *>())
        box->installEventFilter(this);
}

bool EditCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut; a field that
    // accepts it keeps the key for itself.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl+Y is tested separately, since the platform's own redo keys need not include it.
    const bool undoKey = key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
        || (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Y);
    // Consumed without being accepted, the key goes on to the window's shortcut.
    return undoKey && !HoldsTypedText(watched);
}

void EditCommands::undo()
{
    // The nominal-voltage change waits for its answer: that comes first.
    if (m_idle && !m_editor.raiseNominalVoltageDialog())
        m_history.undo();
}

void EditCommands::redo()
{
    if (m_idle && !m_editor.raiseNominalVoltageDialog())
        m_history.redo();
}

void EditCommands::showRestored(int id)
{
    // A full refresh, because one step can cover several properties, such as the count, type and
    // threshold of an added condition. A negative id names no field, and the focus then stays
    // where it is.
    m_editor.RefreshGuiFromCapsule(0);
    if (id >= 0)
        m_editor.focusProperty(id);
}

void EditCommands::update()
{
    auto named = [this](int namedId, int plainId, const QString &text) {
        QString escaped = text;
        // A single '&' in a menu text marks the mnemonic letter, a doubled one is shown as itself:
        // "A & B" has to become "A && B".
        escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
        return text.isEmpty() ? m_lang.GetResText(plainId) : m_lang.GetResText(namedId).arg(escaped);
    };
    m_undo->setText(named(kUndoNamed, kUndo, m_history.undoText()));
    m_redo->setText(named(kRedoNamed, kRedo, m_history.redoText()));
    m_undo->setEnabled(m_idle && m_history.canUndo());
    m_redo->setEnabled(m_idle && m_history.canRedo());
}

} // namespace kw
