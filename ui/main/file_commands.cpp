#include "file_commands.h"

#include "profile_commands.h"
#include "string_table.h"

#include <QAction>
#include <QMenu>

namespace kw {

namespace {

QAction *makeAction(QObject *parent, const Language &lang, const char *name, int textId, const QKeySequence &key = {})
{
    auto *action = new QAction(lang.GetResText(textId), parent);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    return action;
}

} // namespace

FileCommands::FileCommands(ProfileCommands &commands, const Language &lang, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_new(makeAction(this, lang, "new_profile", 1011, QKeySequence(Qt::CTRL | Qt::Key_N)))
    , m_load(makeAction(this, lang, "load_profile", 1012, QKeySequence(Qt::CTRL | Qt::Key_O)))
    , m_save(makeAction(this, lang, "save_profile", 1013, QKeySequence(Qt::CTRL | Qt::Key_S)))
    , m_saveAs(makeAction(this, lang, "save_as", 1014))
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
    for (QAction *a : {m_new, m_load, m_save})
        a->setEnabled(idle);
}

} // namespace kw
