// The commands that talk to the charger, and what the link shows in the window.
#include "link_commands.h"

#include "capsule.h"
#include "charger_info_dialog.h"
#include "connection_texts.h"
#include "findings_dialog.h"
#include "profile_backup.h"
#include "profile_check.h"
#include "program_settings_dialog.h"
#include "login_word_dialog.h"
#include "messages.h"
#include "open_profile.h"
#include "port_setting.h"
#include "profile_commands.h"
#include "profile_file.h"
#include "property_captions.h"
#include "qt_serial_channel.h"
#include "serial_port_dialog.h"
#include "editor_layout.h"
#include "string_table.h"
#include "transfer_dialog.h"
#include "runtime_errors.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace kw {

namespace {

/// false: a repeated request goes out without the resync filler (ChargerLink::setResync).
constexpr char kResyncSetting[] = "link/resync";
constexpr int kRowsInMessage = 12;
constexpr int kMoreRows = 4386;

/// The first rows named, the rest counted: a message box stays readable; the details list them all.
QString ListedRows(const Language &lang, const QStringList &rows)
{
    QStringList listed = rows.mid(0, kRowsInMessage);
    if (rows.size() > kRowsInMessage)
        listed << lang.GetResText(kMoreRows).arg(rows.size() - kRowsInMessage);
    return listed.join(QStringLiteral(", "));
}

constexpr int kTextBackingUp = 4600;
constexpr int kTextSending = 4601;
constexpr int kTextReadingBack = 4602;
constexpr int kTextStepBackup = 4603; ///< the step as the subject of a sentence: "Backing up"
constexpr int kTextStepSend = 4604;
constexpr int kTextStepReadBack = 4605;
constexpr int kTextLineLostDuring = 4606;
constexpr int kTextCancelledDuring = 4607;
constexpr int kTextNothingSent = 4608;
constexpr int kTextValuesWritten = 4609;
constexpr int kTextMixedProfile = 4610;
constexpr int kTextEndNotConfirmed = 4613;
/// "The charger confirmed the end of the transfer, but the read-back was cut off: ... not proven."
constexpr int kTextEndConfirmedNotProven = 4616;
constexpr int kTextBackedUpIn = 4611;
constexpr int kTextReceivedNote = 4773;
constexpr int kTextRepaired = 4864;  ///< rows that got through only when sent again
constexpr int kTextRepairing = 4865; ///< the progress dialog during the repair

/// The running step in the progress dialog.
int StepTextId(JobStep step)
{
    switch (step) {
    case JobStep::Backup:
        return kTextBackingUp;
    case JobStep::ReadBack:
        return kTextReadingBack;
    case JobStep::Repair:
        return kTextRepairing;
    case JobStep::Check:
    case JobStep::Send:
    case JobStep::Receive:
    case JobStep::Done:
        break;
    }
    return kTextSending;
}

/// A job that the line or the user stopped: the step, how many values were written, whether the
/// charger may hold a mixed profile, and where its backup is.
QString StoppedJobText(const Language &lang, const SendOutcome &outcome, const QString &device)
{
    const int stepName = outcome.endedAt == JobStep::Backup     ? kTextStepBackup
                         : outcome.endedAt == JobStep::ReadBack ? kTextStepReadBack
                                                                : kTextStepSend;
    QStringList lines;
    if (outcome.chargerSilent) {
        // The port is still there: it is the charger that went quiet, after the row it answered last.
        const QString lastRow = outcome.lastAnsweredRow != 0 ? PropertyCaption(lang, outcome.lastAnsweredRow) : QString();
        lines << StoppedAnsweringText(lang.GetResText(stepName), device, lastRow, lang.offset());
    } else {
        lines << lang.GetResText(outcome.lineLost ? kTextLineLostDuring : kTextCancelledDuring).arg(lang.GetResText(stepName));
    }
    if (outcome.startAcknowledged)
        lines << lang.GetResText(kTextValuesWritten).arg(outcome.written).arg(outcome.total);
    if (outcome.endUnconfirmed())
        lines << lang.GetResText(kTextEndNotConfirmed);
    if (outcome.endedAt == JobStep::ReadBack && outcome.endAcknowledged)
        lines << lang.GetResText(kTextEndConfirmedNotProven);
    if (!outcome.startAcknowledged)
        lines << lang.GetResText(kTextNothingSent);
    if (outcome.mayHoldMixedProfile)
        lines << lang.GetResText(kTextMixedProfile);
    if (outcome.backedUp())
        lines << lang.GetResText(kTextBackedUpIn).arg(outcome.backup.path);
    return lines.join(QLatin1Char('\n'));
}

QString BackupProblemText(const Language &lang, const BackupOutcome &outcome)
{
    switch (outcome.problem) {
    case BackupProblem::None:
        break;
    case BackupProblem::NoIdentity:
        return lang.GetResText(4380);
    case BackupProblem::Incomplete:
        return lang.GetResText(4381).arg(outcome.missingRows.size());
    case BackupProblem::FolderNotMade:
        return lang.GetResText(4382).arg(QFileInfo(outcome.path).absolutePath()) + QStringLiteral(" (")
               + SystemErrorText(outcome.folderError, lang.offset()) + QLatin1Char(')');
    case BackupProblem::NotWritten:
        return lang.GetResText(4383).arg(outcome.path);
    }
    return {};
}

} // namespace

LinkCommands::LinkCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                           ProfileCommands &commands, ProfileView &view, const WindowServices &services,
                           QWidget *dialogParent, std::function<bool()> profileSettled)
    : m_capsule(capsule)
    , m_profile(profile)
    , m_lang(lang)
    , m_messages(messages)
    , m_commands(commands)
    , m_view(view)
    , m_dialogParent(dialogParent)
    , m_profileSettled(std::move(profileSettled))
    , m_connect(makeMenuAction(dialogParent, lang, "connect_zlt", 1031, QKeySequence(Qt::Key_F4)))
    , m_disconnect(makeMenuAction(dialogParent, lang, "disconnect_zlt", 1032, QKeySequence(Qt::Key_F5)))
    , m_choosePort(makeMenuAction(dialogParent, lang, "choose_port", 4020, {}))
    , m_profileFrom(makeMenuAction(dialogParent, lang, "Profile_from", 1015, QKeySequence(Qt::Key_F6)))
    , m_profileTo(makeMenuAction(dialogParent, lang, "Profile_to", 1016, QKeySequence(Qt::Key_F7)))
    , m_info(makeMenuAction(dialogParent, lang, "info_zlt", 1051, {}))
{
    if (!services.channel) {
        auto port = std::make_unique<QtSerialChannel>(ResolveSerialDevice(services.serialDevice, QSettings()));
        port->setDetailLanguage(m_lang.offset());
        m_ownChannel = std::move(port);
        m_channel = m_ownChannel.get();
    } else {
        m_channel = services.channel;
    }
    if (!services.secretStore)
        m_ownSecretStore = std::make_unique<KeychainSecretStore>();
    m_secretStore = services.secretStore ? services.secretStore : m_ownSecretStore.get();
    if (!services.loginPrompt)
        m_ownLoginPrompt = std::make_unique<QtLoginWordPrompt>(m_lang, dialogParent);
    m_loginPrompt = services.loginPrompt ? services.loginPrompt : m_ownLoginPrompt.get();
    m_loginWordFile = services.loginWordFile;

    m_link = std::make_unique<ChargerLink>(m_capsule, *m_channel, m_messages, *this);
    m_link->setLanguage(m_lang);
    // Hidden setting, for a charger that dislikes the filler before a repeated request.
    m_link->setResync(QSettings().value(QLatin1String(kResyncSetting), true).toBool());
    // A row that does not get through: the Abort/Retry/Ignore box decides (Retry tries again, Ignore
    // leaves the row out, Abort stops the transfer).
    m_link->setRowFailurePolicy(RowFailureQuestion(m_messages));
    connect(m_link.get(), &ChargerLink::busyChanged, this, &LinkCommands::updateActions);
    m_transferDialog = new TransferDialog(m_lang, dialogParent);
    connect(m_transferDialog, &TransferDialog::cancelled, m_link.get(), &ChargerLink::abortTransfer);

    connect(m_connect, &QAction::triggered, this, &LinkCommands::connectCommand);
    connect(m_disconnect, &QAction::triggered, this, &LinkCommands::disconnectCommand);
    connect(m_profileTo, &QAction::triggered, this, &LinkCommands::sendProfileCommand);
    connect(m_profileFrom, &QAction::triggered, this, &LinkCommands::receiveProfileCommand);
    connect(m_choosePort, &QAction::triggered, this, &LinkCommands::choosePortCommand);
    connect(m_info, &QAction::triggered, this, &LinkCommands::infoCommand);
    updateActions();
}

// The link goes first: its destructor may still report to this view. An operation still suspended
// in it is never resumed.
LinkCommands::~LinkCommands()
{
    m_link.reset();
}

void LinkCommands::launch(Task<void> operation)
{
    ++m_running;
    updateActions();
    StartTask(std::move(operation), [this] {
        --m_running;
        updateActions();
        emit operationFinished();
    });
}

void LinkCommands::exitCommand()
{
    m_exiting = true;
    m_transferDialog->finish();
    m_link->abortTransfer();
    m_link->exitCommand();
}

void LinkCommands::closeConnection(std::function<void()> done)
{
    launch([](LinkCommands *self, std::function<void()> then) -> Task<void> {
        co_await self->m_link->DisconnectZLT();
        then();
    }(this, std::move(done)));
}

void LinkCommands::addProfileItemsTo(QMenu *menu)
{
    menu->addActions({m_profileFrom, m_profileTo});
}

void LinkCommands::addConnectionItemsTo(QMenu *menu)
{
    menu->addActions({m_connect, m_disconnect});
    menu->addSeparator();
    menu->addAction(m_choosePort);
}

void LinkCommands::addInfoItemTo(QMenu *menu)
{
    menu->addAction(m_info);
}

void LinkCommands::updateActions()
{
    // While an exchange runs, nothing else may talk to the charger.
    // The editor follows the line: it is free while nothing is exchanged, also while an operation asks
    // the user something. The charger commands wait for the whole operation.
    const bool lineIdle = !m_link || !m_link->busy();
    const bool idle = lineIdle && m_running == 0;
    m_connect->setEnabled(idle && !m_deviceConnected);
    m_disconnect->setEnabled(idle && m_deviceConnected);
    m_profileFrom->setEnabled(idle && m_deviceConnected);
    m_profileTo->setEnabled(idle && m_deviceConnected);
    m_info->setEnabled(idle && m_deviceConnected);
    m_choosePort->setEnabled(idle && !m_deviceConnected);
    emit idleChanged(lineIdle);
}

void LinkCommands::setConnectedState(bool connected)
{
    m_deviceConnected = connected;
    // Disconnected, a lost line or the exit: other programs may have the device again.
    if (!connected)
        m_deviceLock.release();
    emit connectionChanged(connected);
    updateActions();
}

void LinkCommands::setChargerType(const QString &text)
{
    emit chargerTypeChanged(text);
}

bool LinkCommands::ensureLoginWord()
{
    if (m_link->hasLoginWord())
        return true;
    LoginWordRequest request;
    request.skipStore = m_storedLoginWordFailed;
    request.keepAfterLogin = true;
    request.languageOffset = m_lang.offset();
    LoginWordOutcome outcome = ObtainLoginWord(m_loginWordFile, m_secretStore, m_loginPrompt, request);
    if (!outcome.word) {
        if (!outcome.cancelled)
            m_messages.ShowMessageByCode(kMsgConnectFailed, QString(), outcome.error);
        return false;
    }
    m_link->setLoginWord(*outcome.word);
    m_loginWordSource = outcome.source;
    if (outcome.keepRequested)
        m_loginWordToKeep = *outcome.word;
    outcome.word->fill('\0');
    return true;
}

void LinkCommands::loginFinished(bool connected)
{
    if (connected) {
        // A typed word is kept (replacing a stored one that failed) only once it has opened the charger.
        if (!m_loginWordToKeep.isEmpty() && m_secretStore)
            KeepLoginWord(*m_secretStore, m_loginWordToKeep);
        if (!m_loginWordToKeep.isEmpty() || m_loginWordSource == LoginWordSource::SecretStore)
            m_storedLoginWordFailed = false;
    } else if (m_link->loginSent() && m_loginWordSource != LoginWordSource::File) {
        // The word may be wrong: the next Connect asks again. A word from --login-word-file is the
        // user's explicit choice and is never asked for.
        m_link->forgetLoginWord();
        if (m_loginWordSource == LoginWordSource::SecretStore)
            m_storedLoginWordFailed = true;
    }
    m_loginWordToKeep.fill('\0');
    m_loginWordToKeep.clear();
}

void LinkCommands::connectCommand()
{
    if (operationRunning() || m_link->busy() || !lockDevice())
        return;
    if (!ensureLoginWord()) {
        m_deviceLock.release();
        return;
    }
    launch(connectTask());
}

Task<void> LinkCommands::connectTask()
{
    m_transferDialog->startConnecting(m_channel->deviceName());
    const bool connected = co_await m_link->connectCommand();
    m_transferDialog->finish();
    loginFinished(connected);
    if (!m_deviceConnected)
        m_deviceLock.release();
}

bool LinkCommands::lockDevice()
{
    // Held from the connect to the disconnect, across the reopenings of a repeated login, on the
    // device itself: kennwerk-cli naming it by another path meets the same lock.
    const QString device = m_channel->lockPath();
    if (device.isEmpty())
        return true;
    const SerialChannel::Result locked = m_deviceLock.acquire(device, m_lang.offset());
    if (locked.errorCode == 0)
        return true;
    // To the user the lock is part of opening the port: the same message names the port and the cause.
    m_messages.ShowMessageByCode(kMsgConnectPortFailed, PortNotOpenedText(device, locked, m_lang.offset()));
    return false;
}

void LinkCommands::disconnectCommand()
{
    if (!operationRunning() && !m_link->busy())
        launch(m_link->disconnectCommand());
}

void LinkCommands::sendProfileCommand()
{
    // The nominal-voltage change waits for its answer: the profile is not settled yet.
    if (operationRunning() || m_link->busy() || !m_profileSettled())
        return;
    launch(sendProfileTask());
}

Task<void> LinkCommands::sendProfileTask()
{
    if (!m_link->isOpen()) {
        m_messages.ShowMessageByCode(kMsgNotConnected, QString());
        co_return;
    }
    // The charger starts from the built-in defaults: a profile loaded from a file that leaves values to
    // them would program those, not what the file's author meant.
    if (!m_profile.partialSource.isEmpty()
        && m_messages.ShowMessageByCode(kMsgPartialProfileSend, m_profile.partialSource) != kAnswerYes)
        co_return;
    const SendSettings settings = SendSettings::load(QSettings());
    SendJobOptions options;
    if (settings.check)
        options.check = [this](const Capsule &profile) { return confirmFindings(profile); };
    options.backup = settings.backup;
    options.dataFolder = DefaultDataFolder();
    options.readBack = settings.readBack;
    // The editor is locked while the job runs; the job sends the profile as it stands now.
    const SendOutcome outcome = co_await runSendJob(m_capsule, std::move(options));
    presentSendOutcome(outcome);
    co_await restoreIfChosen();
}

Task<void> LinkCommands::restoreIfChosen()
{
    // Restore backup, chosen in the report of a send, runs as part of the same operation.
    while (!m_restoreChosen.isEmpty() && !m_exiting) {
        const QString path = std::exchange(m_restoreChosen, QString());
        co_await restoreBackupTask(path);
    }
}

void LinkCommands::restoreBackupCommand(const QString &path)
{
    if (operationRunning() || m_link->busy())
        return;
    m_restoreChosen = path;
    launch(restoreIfChosen());
}

Task<void> LinkCommands::restoreBackupTask(QString path)
{
    // After a lost line the user plugs it back and asks for the backup: connect first.
    if (!m_link->isOpen() && lockDevice()) {
        if (ensureLoginWord())
            co_await connectTask();
        else
            m_deviceLock.release();
    }
    if (!m_link->isOpen()) {
        m_messages.ShowMessageByCode(kMsgNotConnected, QString());
        co_return;
    }
    Capsule backup;
    QString comment;
    ProfileReadReport read;
    if (LoadProfileFile(backup, comment, path, &read) != kProfileRecognised || read.stopped()) {
        m_messages.ShowMessageByCode(kMsgNotAProfileFile, path);
        co_return;
    }
    SendJobOptions options;
    options.readBack = SendSettings::load(QSettings()).readBack;
    const SendOutcome outcome = co_await runSendJob(backup, std::move(options));
    presentSendOutcome(outcome);
}

Task<SendOutcome> LinkCommands::runSendJob(Capsule profile, SendJobOptions options)
{
    SendJob job(*m_link, std::move(options));
    bool shown = false;
    connect(&job, &SendJob::progressed, this, [this, &shown](const JobProgress &progress) {
        if (!shown)
            m_transferDialog->startJob(progress.total);
        shown = true;
        m_transferDialog->setStep(m_lang.GetResText(StepTextId(progress.step)));
        m_transferDialog->setProgress(progress.done);
    });
    connect(m_transferDialog, &TransferDialog::cancelled, &job, &SendJob::cancel);
    const SendOutcome outcome = co_await job.run(std::move(profile));
    m_transferDialog->finish();
    co_return outcome;
}

Task<ReceiveOutcome> LinkCommands::runReceiveJob(Capsule start)
{
    ReceiveJob job(*m_link);
    bool shown = false;
    connect(&job, &ReceiveJob::progressed, this, [this, &shown](const JobProgress &progress) {
        if (!shown)
            m_transferDialog->start(false, progress.total);
        shown = true;
        m_transferDialog->setProgress(progress.done);
    });
    connect(m_transferDialog, &TransferDialog::cancelled, &job, &ReceiveJob::cancel);
    ReceiveOutcome outcome = co_await job.run(std::move(start));
    m_transferDialog->finish();
    co_return outcome;
}

void LinkCommands::presentRowsNotReceived(const ReceiveOutcome &outcome)
{
    if (m_exiting || outcome.lineLost || outcome.leftOut.isEmpty())
        return;
    TransferReport report;
    report.send = false;
    report.total = outcome.total;
    report.arrived = outcome.arrived;
    report.cancelledByUser = outcome.cancelled;
    report.leftOut = outcome.leftOut;
    const TransferReportText message = DescribeLeftOutRows(m_lang, report);
    m_messages.ShowMessageByCode(kMsgTransferReport, message.text, message.detail);
}

void LinkCommands::presentSendOutcome(const SendOutcome &outcome)
{
    if (m_exiting || outcome.declined)
        return;
    const QString restorePath = outcome.mayHoldMixedProfile && outcome.backedUp() ? outcome.backup.path : QString();
    if (outcome.endedAt == JobStep::Backup && !outcome.lineLost && !outcome.cancelled) {
        if (outcome.backupError.code != 0)
            m_messages.ShowMessageByCode(outcome.backupError.code, outcome.backupError.text, outcome.backupError.detail);
        m_messages.ShowMessageByCode(kMsgBackupFailed, BackupProblemText(m_lang, outcome.backup));
        return;
    }
    if (outcome.lineLost || (outcome.cancelled && outcome.endedAt != JobStep::Send)) {
        // The port's own message came first; this one says how far the job got.
        if (outcome.endedAt != JobStep::Check)
            showSendReport(kMsgTransferReport, StoppedJobText(m_lang, outcome, m_channel->deviceName()), QString(), restorePath);
        return;
    }
    if (!outcome.startAcknowledged) {
        m_messages.ShowMessageByCode(kMsgSendNeedsRestart, QString());
        return;
    }
    if (!outcome.leftOut.isEmpty()) {
        TransferReport report;
        report.total = outcome.total;
        report.arrived = outcome.written;
        report.cancelledByUser = outcome.cancelled;
        report.leftOut = outcome.leftOut;
        TransferReportText message = DescribeLeftOutRows(m_lang, report);
        if (!restorePath.isEmpty())
            message.text += QLatin1Char('\n') + m_lang.GetResText(kTextBackedUpIn).arg(restorePath);
        showSendReport(kMsgTransferReport, message.text, message.detail, restorePath);
    }
    if (!outcome.endAcknowledged)
        m_messages.ShowMessageByCode(kMsgRestartToActivate, QString());
    if (!outcome.readBackRan || outcome.cancelled)
        return;
    if (outcome.readBackMatches()) {
        // Rows that needed sending again say that the line is noisy, in the details.
        QStringList repaired;
        for (int id : outcome.repaired)
            repaired << PropertyCaption(m_lang, id);
        m_messages.ShowMessageByCode(kMsgSendVerified, QString(),
                                     repaired.isEmpty() ? QString()
                                                        : m_lang.GetResText(kTextRepaired).arg(repaired.join(QStringLiteral(", "))));
        return;
    }
    QStringList rows;
    for (int id : outcome.differing + outcome.notReadBack)
        rows << PropertyCaption(m_lang, id);
    const QString text = ListedRows(m_lang, rows);
    if (outcome.leftOut.isEmpty() && !restorePath.isEmpty()) {
        // The charger took every row but holds others: the backup is the way back.
        showSendReport(kMsgReadBackMismatch, text + QLatin1Char('\n') + m_lang.GetResText(kTextBackedUpIn).arg(restorePath),
                       rows.join(QLatin1Char('\n')), restorePath);
        return;
    }
    m_messages.ShowMessageByCode(kMsgReadBackMismatch, text, rows.join(QLatin1Char('\n')));
}

void LinkCommands::showSendReport(int code, const QString &text, const QString &detail, const QString &restorePath)
{
    if (restorePath.isEmpty()) {
        m_messages.ShowMessageByCode(code, text, detail);
        return;
    }
    const int offering = code == kMsgReadBackMismatch ? kMsgReadBackMismatchRestore : kMsgTransferReportRestore;
    if (m_messages.ShowMessageByCode(offering, text, detail) == kAnswerRestore)
        m_restoreChosen = restorePath; // the operation that offered it goes on with it
}

bool LinkCommands::confirmFindings(const Capsule &profile)
{
    const QList<ProfileFinding> findings = CheckProfile(profile, m_lang);
    if (!HasWarnings(findings))
        return true;
    const QPointer<FindingsDialog> dialog =
        new FindingsDialog(findings, FindingsDialog::Purpose::BeforeSend, m_lang, m_dialogParent);
    dialog->setRecheck([this] { return CheckProfile(m_capsule, m_lang); });
    connect(dialog, &FindingsDialog::propertyRequested, this, &LinkCommands::propertyRequested);
    const FindingsDialog::SendAnswer answer = dialog->askToSend();
    // After a double click the list stays open, as the check list, and goes when it is closed.
    if (answer != FindingsDialog::SendAnswer::ShowField)
        delete dialog.data(); // none when the window went away meanwhile
    return answer == FindingsDialog::SendAnswer::Send;
}

void LinkCommands::receiveProfileCommand()
{
    if (operationRunning() || m_link->busy() || !m_profileSettled())
        return;
    launch(receiveProfileTask());
}

bool LinkCommands::takeReceived(const ReceiveOutcome &outcome)
{
    // The rows that did not arrive keep the values the editor had.
    m_capsule = outcome.profile;
    m_view.RefreshGuiFromCapsule(0);
    presentRowsNotReceived(outcome);
    if (outcome.arrived > 0 && outcome.ranThrough())
        m_view.showStatusNote(m_lang.GetResText(kTextReceivedNote).arg(outcome.arrived).arg(outcome.total));
    // Only when at least one row arrived does the window show another profile.
    return outcome.arrived > 0;
}

Task<void> LinkCommands::receiveProfileTask()
{
    const bool open = m_link->isOpen();
    if (!open) {
        m_messages.ShowMessageByCode(kMsgNotConnected, QString());
    } else if (m_profile.modified && !m_commands.AskSaveProfile()) {
        co_return;
    } else {
        const ReceiveOutcome outcome = co_await runReceiveJob(m_capsule);
        if (m_exiting || !takeReceived(outcome))
            co_return;
        m_profile.modified = true; // the received profile is in no file yet
    }
    m_view.setProfileTitle(m_commands.titleFor(m_lang.GetResText(3105)));
    m_profile.fileName = kNoProfileFileName;
    m_commands.forgetOpenProfilePath();
    if (open)
        m_view.profileReplaced();
}

void LinkCommands::infoCommand()
{
    if (operationRunning() || m_link->busy())
        return;
    launch(infoTask());
}

Task<void> LinkCommands::infoTask()
{
    // A closed port leaves received false: the dialog then shows the error text, as for a silent charger.
    const bool received = co_await m_link->ReceiveReadOnlyInfo();
    if (m_exiting)
        co_return;
    ChargerInfoDialog dialog(m_lang, m_dialogParent);
    dialog.showIdentity(m_capsule, received, [this](int id) { return m_link->identityRowReceived(id); });
    dialog.exec();
}

void LinkCommands::choosePortCommand()
{
    // The device in use, which --port may have set for this run, not only the stored one.
    const std::optional<QString> device = SerialPortDialog::choose(m_channel->deviceName(), m_lang, m_dialogParent);
    if (!device)
        return;
    QSettings settings;
    WriteSerialDevice(settings, *device);
    if (auto *port = dynamic_cast<QtSerialChannel *>(m_channel))
        port->setDeviceName(*device);
}

} // namespace kw
