// The commands that talk to the charger, and what the link shows in the window.
#include "link_commands.h"

#include "capsule.h"
#include "charger_info_dialog.h"
#include "findings_dialog.h"
#include "profile_backup.h"
#include "profile_check.h"
#include "profile_read_back.h"
#include "program_settings_dialog.h"
#include "login_word_dialog.h"
#include "messages.h"
#include "open_profile.h"
#include "port_setting.h"
#include "profile_commands.h"
#include "property_captions.h"
#include "qt_serial_channel.h"
#include "serial_port_dialog.h"
#include "editor_layout.h"
#include "string_table.h"
#include "transfer_dialog.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace kw {

namespace {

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
        return lang.GetResText(4382).arg(QFileInfo(outcome.path).absolutePath());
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
        m_ownChannel = std::make_unique<QtSerialChannel>(ResolveSerialDevice(services.serialDevice, QSettings()));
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
    m_link->setLeftOutReporter([this](const TransferReport &report) {
        const TransferReportText message = DescribeLeftOutRows(m_lang, report);
        m_messages.ShowMessageByCode(kMsgTransferReport, message.text, message.detail);
    });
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

// The link goes first: its destructor may still report to this view.
LinkCommands::~LinkCommands()
{
    m_link.reset();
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
    const bool idle = !m_link || !m_link->busy();
    m_connect->setEnabled(idle && !m_deviceConnected);
    m_disconnect->setEnabled(idle && m_deviceConnected);
    m_profileFrom->setEnabled(idle && m_deviceConnected);
    m_profileTo->setEnabled(idle && m_deviceConnected);
    m_info->setEnabled(idle && m_deviceConnected);
    m_choosePort->setEnabled(idle && !m_deviceConnected);
    emit idleChanged(idle);
}

void LinkCommands::setConnectedState(bool connected)
{
    m_deviceConnected = connected;
    emit connectionChanged(connected);
    updateActions();
}

void LinkCommands::setChargerType(const QString &text)
{
    emit chargerTypeChanged(text);
}

void LinkCommands::transferStarted(bool send, int maximum)

{
    m_transferDialog->start(send, maximum);
}

void LinkCommands::transferProgress(int value)
{
    m_transferDialog->setProgress(value);
}

void LinkCommands::transferFinished()
{
    m_transferDialog->finish();
}

bool LinkCommands::ensureLoginWord()
{
    if (m_link->hasLoginWord())
        return true;
    LoginWordRequest request;
    request.skipStore = m_storedLoginWordFailed;
    request.keepAfterLogin = true;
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
    if (m_link->busy() || !ensureLoginWord())
        return;
    loginFinished(m_link->connectCommand());
}

void LinkCommands::disconnectCommand()
{
    if (!m_link->busy())
        m_link->disconnectCommand();
}

void LinkCommands::sendProfileCommand()
{
    // The nominal-voltage change waits for its answer: the profile is not settled yet.
    if (m_link->busy() || !m_profileSettled())
        return;
    if (!m_link->isOpen()) {
        m_messages.ShowMessageByCode(kMsgNotConnected, QString());
        return;
    }
    const SendSettings settings = SendSettings::load(QSettings());
    if (settings.check && !confirmFindings())
        return;
    if (settings.backup && !backUpChargerProfile())
        return;
    const Capsule sent = m_capsule; // the editor is locked while the send runs: this is what goes out
    m_link->SendReceiveProfile(true);
    const TransferReport &report = m_link->lastTransfer();
    // A send that already failed has said so; reading back would only say it again.
    if (!settings.readBack || report.cancelledByUser || report.arrived < report.total || !m_link->isOpen())
        return;
    const ReadBackResult readBack = VerifySentProfile(*m_link, sent);
    if (readBack.matches()) {
        m_messages.ShowMessageByCode(kMsgSendVerified, QString());
        return;
    }
    QStringList rows;
    for (int id : readBack.differing + readBack.missing)
        rows << PropertyCaption(m_lang, id);
    m_messages.ShowMessageByCode(kMsgReadBackMismatch, ListedRows(m_lang, rows), rows.join(QLatin1Char('\n')));
}

bool LinkCommands::confirmFindings()
{
    const QList<ProfileFinding> findings = CheckProfile(m_capsule, m_lang);
    if (!HasWarnings(findings))
        return true;
    FindingsDialog dialog(findings, FindingsDialog::Purpose::BeforeSend, m_lang, m_dialogParent);
    connect(&dialog, &FindingsDialog::propertyRequested, this, [this, &dialog](int id) {
        dialog.reject();
        emit propertyRequested(id);
    });
    return dialog.exec() == QDialog::Accepted;
}

bool LinkCommands::backUpChargerProfile()
{
    Capsule charger;
    m_link->ReceiveProfileInto(charger);
    const BackupOutcome outcome = WriteProfileBackup(charger, m_link->rowsReceived(), DefaultDataFolder(),
                                                     QDateTime::currentDateTimeUtc(), m_messages);
    if (outcome.ok())
        return true;
    m_messages.ShowMessageByCode(kMsgBackupFailed, BackupProblemText(m_lang, outcome));
    return false;
}

void LinkCommands::receiveProfileCommand()
{
    if (m_link->busy() || !m_profileSettled())
        return;
    // True when at least one row arrived: only then does the window show another profile.
    auto receive = [this] {
        m_link->SendReceiveProfile(false);
        m_view.RefreshGuiFromCapsule(0);
        return m_link->lastTransfer().arrived > 0;
    };
    if (!m_link->isOpen()) {
        m_messages.ShowMessageByCode(kMsgNotConnected, QString());
    } else if (m_profile.modified) {
        if (m_commands.AskSaveProfile() && !receive())
            return;
    } else {
        if (!receive())
            return;
        m_profile.modified = true;
    }
    m_view.setProfileTitle(m_commands.titleFor(m_lang.GetResText(3105)));
    m_profile.fileName = kNoProfileFileName;
    m_commands.forgetOpenProfilePath();
}

void LinkCommands::infoCommand()
{
    if (m_link->busy())
        return;
    // A closed port leaves received false: the dialog then shows the error text, as for a silent charger.
    const bool received = m_link->ReceiveReadOnlyInfo();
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
