// The main window's commands that talk to the charger, and what the link shows in the window.
#include "capsule.h"
#include "charger_link.h"
#include "login_word.h"
#include "login_word_dialog.h"
#include "main_window.h"
#include "port_setting.h"
#include "property_captions.h"
#include "qt_serial_channel.h"
#include "serial_port_dialog.h"
#include "string_table.h"
#include "transfer_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSettings>

namespace kw {

void MainWindow::setupLink(const WindowServices &services)
{
    if (!services.channel) {
        m_ownChannel = std::make_unique<QtSerialChannel>(ResolveSerialDevice(QCoreApplication::arguments()));
        m_channel = m_ownChannel.get();
    } else {
        m_channel = services.channel;
    }
    if (!services.secretStore)
        m_ownSecretStore = std::make_unique<KeychainSecretStore>();
    m_secretStore = services.secretStore ? services.secretStore : m_ownSecretStore.get();
    if (!services.loginPrompt)
        m_ownLoginPrompt = std::make_unique<QtLoginWordPrompt>(m_lang, this);
    m_loginPrompt = services.loginPrompt ? services.loginPrompt : m_ownLoginPrompt.get();
    m_loginWordFile = services.loginWordFile;

    m_link = std::make_unique<ChargerLink>(m_capsule, *m_channel, *this, *this);
    m_link->setLanguage(m_lang);
    m_link->setLeftOutReporter([this](const TransferReport &report) {
        const TransferReportText message = DescribeLeftOutRows(m_lang, report);
        ShowMessageByCode(kMsgTransferReport, message.text, message.detail);
    });
    connect(m_link.get(), &ChargerLink::busyChanged, this, &MainWindow::updateLinkCommands);
    m_transferDialog = new TransferDialog(m_lang, this);
    connect(m_transferDialog, &TransferDialog::cancelled, m_link.get(), &ChargerLink::abortTransfer);
}

void MainWindow::setChargerType(const QString &text)
{
    m_chargerType->setText(text);
    m_chargerType->repaint();
}

void MainWindow::transferStarted(bool send, int maximum)
{
    m_transferDialog->start(send, maximum);
}

void MainWindow::transferProgress(int value)
{
    m_transferDialog->setProgress(value);
}

void MainWindow::transferFinished()
{
    m_transferDialog->finish();
}

bool MainWindow::ensureLoginWord()
{
    if (m_link->hasLoginWord())
        return true;
    LoginWordRequest request;
    request.skipStore = m_storedLoginWordFailed;
    request.keepAfterLogin = true;
    LoginWordOutcome outcome = ObtainLoginWord(m_loginWordFile, m_secretStore, m_loginPrompt, request);
    if (!outcome.word) {
        if (!outcome.cancelled)
            ShowMessageByCode(kMsgConnectFailed, QString(), outcome.error);
        return false;
    }
    m_link->setLoginWord(*outcome.word);
    m_loginWordSource = outcome.source;
    if (outcome.keepRequested)
        m_loginWordToKeep = *outcome.word;
    outcome.word->fill('\0');
    return true;
}

void MainWindow::loginFinished(bool connected)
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

void MainWindow::connectCommand()
{
    if (m_link->busy() || !ensureLoginWord())
        return;
    loginFinished(m_link->connectCommand());
}

void MainWindow::disconnectCommand()
{
    if (!m_link->busy())
        m_link->disconnectCommand();
}

void MainWindow::sendProfileCommand()
{
    // The nominal-voltage change waits for its answer: the profile is not settled yet.
    if (m_link->busy() || raiseNominalVoltageDialog())
        return;
    if (!m_link->isOpen()) {
        ShowMessageByCode(kMsgNotConnected, QString());
        return;
    }
    m_link->SendReceiveProfile(true);
}

void MainWindow::receiveProfileCommand()
{
    if (m_link->busy() || raiseNominalVoltageDialog())
        return;
    // True when at least one row arrived: only then does the window show another profile.
    auto receive = [this] {
        m_link->SendReceiveProfile(false);
        RefreshGuiFromCapsule(0);
        return m_link->lastTransfer().arrived > 0;
    };
    if (!m_link->isOpen()) {
        ShowMessageByCode(kMsgNotConnected, QString());
    } else if (m_profile.modified) {
        if (m_commands->AskSaveProfile() && !receive())
            return;
    } else {
        if (!receive())
            return;
        m_profile.modified = true;
    }
    setProfileTitle(m_commands->titleFor(m_lang.GetResText(3105)));
    m_profile.fileName = kNoProfileFileName;
    m_commands->forgetOpenProfilePath();
}

void MainWindow::exitCommand()
{
    m_link->exitCommand();
    close();
}

void MainWindow::choosePortCommand()
{
    // The device in use, which --port may have set for this run, not only the stored one.
    const std::optional<QString> device = SerialPortDialog::choose(m_channel->deviceName(), m_lang, this);
    if (!device)
        return;
    QSettings settings;
    WriteSerialDevice(settings, *device);
    if (auto *port = dynamic_cast<QtSerialChannel *>(m_channel))
        port->setDeviceName(*device);
}

} // namespace kw
