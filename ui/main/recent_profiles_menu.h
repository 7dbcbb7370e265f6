#pragma once

#include <QObject>
#include <QString>

class QMenu;

namespace kw {

class Language;
class MessageSink;
class ProfileCommands;

/// Profile > Recent profiles (`RecentProfiles`): the files last loaded or saved, kept in the program's
/// settings. Choosing one loads it as Load does; one that is gone is taken off with a note.
class RecentProfilesMenu : public QObject
{
    Q_OBJECT

public:
    /// Follows every file that commands loads or saves from now on.
    RecentProfilesMenu(ProfileCommands &commands, const Language &lang, MessageSink &messages,
                       QObject *parent = nullptr);

    /// Adds the submenu to menu, which owns it.
    void addTo(QMenu *menu);
    /// While the charger link is busy the profile must not change: the submenu is disabled.
    void setIdle(bool idle);
    QMenu *menu() const { return m_menu; }

private:
    void fileUsed(const QString &path);
    void choose(QString path);
    /// Entries from the stored list; disabled when it is empty or the link is busy.
    void rebuild();

    ProfileCommands &m_commands;
    MessageSink &m_messages;
    QString m_caption;
    QMenu *m_menu = nullptr; ///< owned by the menu it was added to, which lives as long as this
    bool m_idle = true;
};

} // namespace kw
