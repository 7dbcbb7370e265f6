#pragma once

#include "task.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace kw {

class Capsule;
class FileDialogService;
class FindingsDialog;
class Language;
class LinkCommands;
class MessageSink;
class ProfileCommands;
struct OpenProfile;

/// What tells the user what is where: the editor's profile compared with a file (File) or with what
/// the charger holds (Connection), the backups kept before sends (Connection), and the profile check
/// (Extras). None of them changes the editor's profile.
class CompareCommands : public QObject
{
    Q_OBJECT

public:
    CompareCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                    FileDialogService &files, ProfileCommands &commands, LinkCommands &link, QWidget *dialogParent);

    void addFileItemTo(QMenu *menu);        ///< Compare with file...
    void addConnectionItemsTo(QMenu *menu); ///< Compare with charger..., Open backups...
    void addExtrasItemTo(QMenu *menu);      ///< Check profile

    void compareWithFileCommand();
    void compareWithChargerCommand();
    void openBackupsCommand();
    /// The check list, modeless and kept once; run again, it checks afresh.
    void checkProfileCommand();
    /// Whether the window may start something now (no exchange runs).
    void setIdle(bool idle);

signals:
    /// A finding asked to show property id in the editor.
    void propertyRequested(int id);

private:
    void updateActions();
    Task<void> compareWithCharger();

    Capsule &m_capsule;
    OpenProfile &m_profile;
    const Language &m_lang;
    MessageSink &m_messages;
    FileDialogService &m_files;
    ProfileCommands &m_commands;
    LinkCommands &m_link;
    QWidget *m_dialogParent;
    bool m_idle = true;
    QAction *m_compareFile;
    QAction *m_compareCharger;
    QAction *m_openBackups;
    QAction *m_check;
    QPointer<FindingsDialog> m_findings; ///< the check list while it is open
};

} // namespace kw
