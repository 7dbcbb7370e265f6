#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace kw {

class Language;
class ProfileCommands;

/// The profile file commands of the window: New (Ctrl+N), Load (Ctrl+O) and Save (Ctrl+S) as menu
/// items (`new_profile`, `load_profile`, `save_profile`; `save_as` is kept hidden for its caption).
class FileCommands : public QObject
{
    Q_OBJECT

public:
    FileCommands(ProfileCommands &commands, const Language &lang, QObject *parent = nullptr);

    /// Adds the items to menu.
    void addTo(QMenu *menu);
    /// While the charger link is busy the profile must not change: the items are disabled.
    void setIdle(bool idle);

private:
    ProfileCommands &m_commands;
    QAction *m_new;
    QAction *m_load;
    QAction *m_save;
    QAction *m_saveAs;
};

} // namespace kw
