/*
 * Turns New, Load and Save into menu actions with shortcuts and passes each trigger straight to
 * ProfileCommands, which does the work; setIdle locks the three together.
 */
#include "file_commands.h"

#include "profile_commands.h"
#include "editor_layout.h"
#include "string_table.h"

#include <QAction>
#include <QMenu>

namespace kw {

FileCommands::FileCommands(ProfileCommands &commands, const Language &lang, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_new(makeMenuAction(this, lang, "new_profile", 1011, QKeySequence(Qt::CTRL | Qt::Key_N)))
    , m_load(makeMenuAction(this, lang, "load_profile", 1012, QKeySequence(Qt::CTRL | Qt::Key_O)))
    , m_save(makeMenuAction(this, lang, "save_profile", 1013, QKeySequence(Qt::CTRL | Qt::Key_S)))
    , m_saveAs(makeMenuAction(this, lang, "save_as", 1014, {}))
{
    m_saveAs->setVisible(false); // kept for its caption; no command is bound to it
    connect(m_new, &QAction::triggered, this, [this] { m_commands.NewProfile(); });
    connect(m_load, &QAction::triggered, this, [this] { m_commands.LoadProfile(); });
    connect(m_save, &QAction::triggered, this, [this] { m_commands.SaveProfile(); });
}

void FileCommands::addTo(QMenu *menu)
{
    menu->addActions({m_new, m_load, m_save, m_saveAs});
}

void FileCommands::setIdle(bool idle)
{
    // m_saveAs is left out because it is hidden and triggers nothing. Disabling an action also
    // disables its shortcut, so Ctrl+N, Ctrl+O and Ctrl+S are blocked along with the menu items.
    for (QAction *a : {m_new, m_load, m_save})
        a->setEnabled(idle);
}

} // namespace kw
