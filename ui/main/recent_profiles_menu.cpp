/*
 * Keeps a submenu of recently used profile files in step with the list in the settings.
 * ProfileCommands reports a used file through the handler set in the constructor, which stores the
 * path and rebuilds the items. Choosing an item loads its file, or drops it from the list with a
 * message when the file no longer exists.
 */
#include "recent_profiles_menu.h"

#include "messages.h"
#include "profile_commands.h"
#include "recent_profiles.h"
#include "string_table.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace kw {

namespace {

constexpr int kMenuCaption = 4504;

} // namespace

RecentProfilesMenu::RecentProfilesMenu(ProfileCommands &commands, const Language &lang, MessageSink &messages,
                                       QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_messages(messages)
    , m_caption(lang.GetResText(kMenuCaption))
{
    m_commands.setFileUsedHandler([this](const QString &path) { fileUsed(path); });
}

void RecentProfilesMenu::addTo(QMenu *menu)
{
    m_menu = menu->addMenu(m_caption);
    m_menu->setObjectName(QStringLiteral("RecentProfiles"));
    rebuild();
}

void RecentProfilesMenu::setIdle(bool idle)
{
    m_idle = idle;
    if (m_menu)
        m_menu->menuAction()->setEnabled(m_idle && !m_menu->isEmpty());
}

void RecentProfilesMenu::fileUsed(const QString &path)
{
    // Read again before each change: another running copy of the program may have added files since.
    QSettings settings;
    RecentProfiles recent = RecentProfiles::load(settings);
    recent.add(path);
    recent.save(settings);
    rebuild();
}

// path is taken by value: the item whose lambda holds the original is scheduled for deletion by
// rebuild(), and the text is still needed for the message.
void RecentProfilesMenu::choose(QString path)
{
    if (!m_idle)
        return;
    if (!QFileInfo::exists(path)) {
        QSettings settings;
        RecentProfiles recent = RecentProfiles::load(settings);
        recent.remove(path);
        recent.save(settings);
        rebuild();
        m_messages.ShowMessageByCode(kMsgRecentProfileGone, QDir::toNativeSeparators(path));
        return;
    }
    m_commands.LoadProfileFrom(path);
}

void RecentProfilesMenu::rebuild()
{
    if (!m_menu)
        return;
    // Later, not now: the item that was chosen may be the one that asks for this.
    for (QAction *old : m_menu->actions()) {
        // Taken out at once, so that isEmpty() in setIdle() does not count the old items.
        m_menu->removeAction(old);
        old->deleteLater();
    }
    const QStringList paths = RecentProfiles::load(QSettings()).paths();
    for (int i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        QString caption = QDir::toNativeSeparators(path);
        // A single & would mark a shortcut key: "R&D.pfl" becomes "R&&D.pfl" and is shown as
        // "R&D.pfl".
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number goes in before the caption, so a "%1" within a path stays as it is.
        QAction *item = m_menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        item->setObjectName(QStringLiteral("RecentProfile_%1").arg(i));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { choose(path); });
    }
    setIdle(m_idle);
}

} // namespace kw
