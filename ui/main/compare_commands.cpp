/*
 * Compares the profile in the editor with a profile file or with what the charger sends, opens
 * backup files and shows the findings of the profile check. The constructor creates one action per
 * command and connects it; the add functions only place these same actions in the menus they are
 * given. Both comparisons end in a modal ComparisonDialog, but the charger's runs as a coroutine
 * through LinkCommands, because it must first wait for a receive job. Which actions are enabled
 * follows from m_idle and the link's connection, worked out again in updateActions() whenever
 * either changes.
 */
#include "compare_commands.h"

#include "capsule.h"
#include "comparison_dialog.h"
#include "editor_layout.h"
#include "file_dialog_service.h"
#include "findings_dialog.h"
#include "link_commands.h"
#include "messages.h"
#include "open_profile.h"
#include "profile_backup.h"
#include "profile_check.h"
#include "profile_commands.h"
#include "profile_file.h"
#include "string_table.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace kw {

namespace {

// Text ids: the first three label the two sides of a comparison, the last two hold the filter
// strings given to ParseFileFilters().
constexpr int kEditorLabel = 4358;
constexpr int kChargerLabel = 4359;
constexpr int kFileLabel = 4360;
constexpr int kProfileFilter = 3100;
constexpr int kAllFilesFilter = 3101;

} // namespace

CompareCommands::CompareCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                                 FileDialogService &files, ProfileCommands &commands, LinkCommands &link,
                                 QWidget *dialogParent)
    : QObject(dialogParent), m_capsule(capsule), m_profile(profile), m_lang(lang), m_messages(messages), m_files(files),
      m_commands(commands), m_link(link), m_dialogParent(dialogParent),
      m_compareFile(makeMenuAction(dialogParent, lang, "compare_file", 4364, {})),
      m_compareCharger(makeMenuAction(dialogParent, lang, "compare_zlt", 4363, {})),
      m_openBackups(makeMenuAction(dialogParent, lang, "open_backups", 4365, {})),
      m_check(makeMenuAction(dialogParent, lang, "check_profile", 4366, {}))
{
    connect(m_compareFile, &QAction::triggered, this, &CompareCommands::compareWithFileCommand);
    connect(m_compareCharger, &QAction::triggered, this, &CompareCommands::compareWithChargerCommand);
    connect(m_openBackups, &QAction::triggered, this, &CompareCommands::openBackupsCommand);
    connect(m_check, &QAction::triggered, this, &CompareCommands::checkProfileCommand);
    // A connect or disconnect can come without a call of setIdle(), so the charger item needs this
    // signal to stay right.
    connect(&m_link, &LinkCommands::connectionChanged, this, &CompareCommands::updateActions);
    updateActions();
}

void CompareCommands::addFileItemTo(QMenu *menu)
{
    menu->addAction(m_compareFile);
}

void CompareCommands::addConnectionItemsTo(QMenu *menu)
{
    menu->addActions({m_compareCharger, m_openBackups});
}

void CompareCommands::addExtrasItemTo(QMenu *menu)
{
    menu->addAction(m_check);
}

void CompareCommands::setIdle(bool idle)
{
    m_idle = idle;
    updateActions();
}

void CompareCommands::updateActions()
{
    m_compareFile->setEnabled(m_idle);
    m_compareCharger->setEnabled(m_idle && m_link.connected());
    m_openBackups->setEnabled(m_idle);
    m_check->setEnabled(m_idle);
}

void CompareCommands::compareWithFileCommand()
{
    FileDialogRequest request;
    request.mode = FileDialogMode::Load;
    // The menu text doubles as the dialog's title, where the mnemonic mark '&' would show as a
    // character.
    request.title = m_lang.GetResText(4364).remove(QLatin1Char('&'));
    request.filters = ParseFileFilters(m_lang.GetResText(kAllFilesFilter) + m_lang.GetResText(kProfileFilter));
    // The profile filter is joined on last and the last parsed entry is preselected: with two
    // entries that is index 1.
    request.selectedFilter = int(request.filters.size()) - 1;
    request.mustExist = true;
    const FileDialogResult chosen = m_files.run(request);
    if (chosen.path.isEmpty())
        return;
    // The file is read into a capsule of its own, so that loading it does not write into the
    // profile being edited.
    Capsule file;
    QString comment;
    ProfileReadReport report;
    if (LoadProfileFile(file, comment, chosen.path, &report) != kProfileRecognised) {
        m_messages.ShowMessageByCode(kMsgNotAProfileFile, chosen.path);
        return;
    }
    // Values after the stop would be the built-in defaults, compared as if the file held them.
    if (report.stopped()) {
        m_messages.ShowMessageByCode(kMsgNotCompared, chosen.path);
        return;
    }
    ComparisonDialog dialog(CompareProfiles(m_capsule, m_profile.comment, file, comment, m_lang),
                            m_lang.GetResText(kEditorLabel), m_lang.GetResText(kFileLabel), m_lang, m_dialogParent);
    dialog.exec();
}

void CompareCommands::compareWithChargerCommand()
{
    ChargerLink &link = m_link.link();
    // The command is public and can be called past the disabled menu item, so the link's state is
    // tested here too. A busy link is passed over silently, a closed one is reported.
    if (link.busy() || m_link.operationRunning())
        return;
    if (!link.isOpen()) {
        m_messages.ShowMessageByCode(kMsgNotConnected, QString());
        return;
    }
    m_link.launch(compareWithCharger());
}

// Suspends at co_await until the receive job delivers its outcome. m_capsule is read only
// afterwards, so the comparison takes the editor's profile as it stands then.
Task<void> CompareCommands::compareWithCharger()
{
    // Rows that do not arrive are named, and marked in the comparison as not received.
    const ReceiveOutcome outcome = co_await m_link.runReceiveJob(Capsule());
    m_link.presentRowsNotReceived(outcome);
    ComparisonDialog dialog(CompareWithCharger(m_capsule, outcome.profile, outcome.received, m_lang),
                            m_lang.GetResText(kEditorLabel), m_lang.GetResText(kChargerLabel), m_lang, m_dialogParent);
    dialog.exec();
}

void CompareCommands::openBackupsCommand()
{
    const QString folder = DefaultDataFolder() + QStringLiteral("/backups");
    // Creates missing parent folders too and leaves an existing folder alone, so the dialog has a
    // place to start in before the first backup is written.
    QDir().mkpath(folder);
    FileDialogRequest request;
    request.mode = FileDialogMode::Load;
    request.title = m_lang.GetResText(4365).remove(QLatin1Char('&'));
    request.filters = ParseFileFilters(m_lang.GetResText(kAllFilesFilter) + m_lang.GetResText(kProfileFilter));
    request.selectedFilter = int(request.filters.size()) - 1;
    request.mustExist = true;
    request.initialFolder = folder;
    const FileDialogResult chosen = m_files.run(request);
    if (chosen.path.isEmpty())
        return;
    // Asked only once a file is chosen, so cancelling the file dialog brings no question about
    // saving. When it returns false, nothing is opened.
    if (m_profile.modified && !m_commands.AskSaveProfile())
        return;
    m_commands.OpenProfileFile(chosen.path);
}

void CompareCommands::checkProfileCommand()
{
    // Modeless and kept once: the list stays beside the window while a field it shows is corrected.
    if (!m_findings) {
        m_findings = new FindingsDialog({}, FindingsDialog::Purpose::Check, m_lang, m_dialogParent);
        // Deletion on closing clears the QPointer m_findings, so the test above builds a new list
        // the next time.
        m_findings->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog gets a function rather than a finished list, so a repeated check reads the
        // capsule as it is at that moment.
        m_findings->setRecheck([this] { return CheckProfile(m_capsule, m_lang); });
        connect(m_findings, &FindingsDialog::propertyRequested, this, &CompareCommands::propertyRequested);
    }
    // The dialog starts with an empty list, so a new one needs this call as much as one already
    // open.
    m_findings->checkAgain();
    m_findings->show();
    m_findings->raise();
    m_findings->activateWindow();
}

} // namespace kw
