// The main window's commands that talk to the charger, and what the link shows in the window.
#include "capsule.h"
#include "charger_link.h"
#include "login_word.h"
#include "login_word_dialog.h"
#include "main_window.h"
#include "port_setting.h"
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
        m_ownLoginPrompt = std::make_unique<QtLoginWordPrompt>(this);
    m_loginPrompt = services.loginPrompt ? services.loginPrompt : m_ownLoginPrompt.get();
    m_loginWordFile = services.loginWordFile;

    m_link = std::make_unique<ChargerLink>(m_capsule, *m_channel, *this, *this);
    m_link->setLanguage(m_lang);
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
    if (m_haveLoginWord)
        return true;
    const LoginWordOutcome outcome = ObtainLoginWord(m_loginWordFile, m_secretStore, m_loginPrompt);
    if (!outcome.word) {
        if (!outcome.cancelled)
            ShowMessageByCode(kMsgConnectFailed, QString(), outcome.error);
        return false;
    }
    m_link->setLoginWord(*outcome.word);
    m_haveLoginWord = true;
    return true;
}

void MainWindow::connectCommand()
{
    if (m_link->busy() || !ensureLoginWord())
        return;
    m_link->connectCommand();
}

void MainWindow::disconnectCommand()
{
    if (!m_link->busy())
        m_link->disconnectCommand();
}

void MainWindow::sendProfileCommand()
{
    if (m_link->busy())
        return;
    if (!m_link->isOpen()) {
        ShowMessageByCode(kMsgNotConnected, QString());
        return;
    }
    m_link->SendReceiveProfile(true);
}

void MainWindow::receiveProfileCommand()
{
    if (m_link->busy())
        return;
    if (!m_link->isOpen()) {
        ShowMessageByCode(kMsgNotConnected, QString());
    } else if (m_profile.modified) {
        if (m_commands->AskSaveProfile()) {
            m_link->SendReceiveProfile(false);
            RefreshGuiFromCapsule(0);
        }
    } else {
        m_link->SendReceiveProfile(false);
        RefreshGuiFromCapsule(0);
        m_profile.modified = true;
    }
    setProfileTitle(m_commands->titleFor(m_lang.GetResText(3105)));
    m_profile.fileName = kNoProfileFileName;
}

void MainWindow::exitCommand()
{
    m_link->exitCommand();
    close();
}

void MainWindow::choosePortCommand()
{
    QSettings settings;
    const std::optional<QString> device = SerialPortDialog::choose(ReadSerialDevice(settings), this);
    if (!device)
        return;
    WriteSerialDevice(settings, *device);
    if (auto *port = dynamic_cast<QtSerialChannel *>(m_channel))
        port->setDeviceName(*device);
}

} // namespace kw
