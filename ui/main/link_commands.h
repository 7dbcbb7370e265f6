#pragma once

#include "charger_link.h"
#include "device_lock.h"
#include "login_word.h"
#include "receive_job.h"
#include "send_job.h"
#include "window_services.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace kw {

class Capsule;
class Language;
class ProfileCommands;
class ProfileView;
class TransferDialog;
struct OpenProfile;

/// The commands that talk to the charger: Connect (F4), Disconnect (F5), Serial port..., Receive (F6),
/// Send (F7) and Charger info, with the link, the serial channel, the login word and the transfer
/// progress dialog. While an exchange runs, none of them can start another.
class LinkCommands : public QObject, public LinkView
{
    Q_OBJECT

public:
    /// dialogParent: the window, for the dialogs; profileSettled: false while the profile may still
    /// change under a transfer (the nominal-voltage change waits for its answer).
    LinkCommands(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                 ProfileCommands &commands, ProfileView &view, const WindowServices &services, QWidget *dialogParent,
                 std::function<bool()> profileSettled);
    ~LinkCommands() override;

    void addProfileItemsTo(QMenu *menu);    ///< Receive, Send
    void addConnectionItemsTo(QMenu *menu); ///< Connect, Disconnect, Serial port...
    void addInfoItemTo(QMenu *menu);        ///< Charger info

    ChargerLink &link() { return *m_link; }
    bool connected() const { return m_deviceConnected; }

    void connectCommand();
    void disconnectCommand();
    void sendProfileCommand();
    void receiveProfileCommand();
    void choosePortCommand();
    /// Sends the backup file at path to the charger through the send job (no check, no further
    /// backup), connecting first when the line was lost; says so when no charger can be reached.
    void restoreBackupCommand(const QString &path);
    /// Charger info: reads the identity afresh and shows it in the charger info dialog.
    void infoCommand();
    /// Receives the charger's profile through the receive job with the progress dialog, into a copy of
    /// start (the rows that do not arrive keep start's values). Changes nothing in the editor.
    Task<ReceiveOutcome> runReceiveJob(Capsule start);
    /// Runs operation on the window's thread without waiting for it: the window stays live, and the
    /// commands that talk to the charger stay off until it ends (operationFinished).
    void launch(Task<void> operation);
    /// Whether an operation started by launch() still runs.
    bool operationRunning() const { return m_running > 0; }
    /// Exit: the running operation ends at once, the port closes without a logout, and no outcome
    /// of the operation is shown any more.
    void exitCommand();
    /// Close: logs out (when connected), then done() runs.
    void closeConnection(std::function<void()> done);
    /// Names the rows a receive left out (a lost line has said so itself).
    void presentRowsNotReceived(const ReceiveOutcome &outcome);

    // LinkView
    void setConnectedState(bool connected) override;
    void setChargerType(const QString &text) override;

signals:
    /// DeviceConnected changed (the status strip follows it).
    void connectionChanged(bool connected);
    void chargerTypeChanged(const QString &text);
    /// No exchange runs (true) or one does (false): the window enables what may change the profile.
    void idleChanged(bool idle);
    /// A finding asked to show property id in the editor (its section and field).
    void propertyRequested(int id);
    /// An operation started by launch() has ended.
    void operationFinished();

private:
    void updateActions();
    bool ensureLoginWord();
    /// Before a send: the profile's contradictions, with "Send anyway" and "Cancel"; true to send.
    bool confirmFindings(const Capsule &profile);
    Task<void> connectTask();
    Task<void> sendProfileTask();
    Task<void> receiveProfileTask();
    Task<void> restoreBackupTask(QString path);
    Task<void> infoTask();
    /// Sends the backup the user chose to restore in a send's report (m_restoreChosen), if any.
    Task<void> restoreIfChosen();
    /// Runs the send job on profile with the progress dialog over all its steps.
    Task<SendOutcome> runSendJob(Capsule profile, SendJobOptions options);
    /// Takes in what the receive brought: the editor shows it, and the rows left out are named.
    bool takeReceived(const ReceiveOutcome &outcome);
    /// Tells the user what the send job did, and offers the backup when the charger may hold a mixed profile.
    void presentSendOutcome(const SendOutcome &outcome);
    /// The report of a send that left rows out or stopped; with a Restore backup button when offered.
    void showSendReport(int code, const QString &text, const QString &detail, const QString &restorePath);
    /// Takes the device lock for a connect; false (said) when another program holds the device.
    bool lockDevice();
    /// After a connect: keeps a typed word that worked, forgets one that may be wrong.
    void loginFinished(bool connected);

    Capsule &m_capsule;
    OpenProfile &m_profile;
    const Language &m_lang;
    MessageSink &m_messages;
    ProfileCommands &m_commands;
    ProfileView &m_view;
    QWidget *m_dialogParent;
    std::function<bool()> m_profileSettled;

    std::unique_ptr<SerialChannel> m_ownChannel;
    std::unique_ptr<SecretStore> m_ownSecretStore;
    std::unique_ptr<LoginWordPrompt> m_ownLoginPrompt;
    SerialChannel *m_channel = nullptr;
    SecretStore *m_secretStore = nullptr;
    LoginWordPrompt *m_loginPrompt = nullptr;
    QString m_loginWordFile;
    LoginWordSource m_loginWordSource = LoginWordSource::None;
    bool m_storedLoginWordFailed = false; ///< the secret store's word did not open the charger
    QByteArray m_loginWordToKeep;         ///< a typed word to keep once a login worked with it
    std::unique_ptr<ChargerLink> m_link;
    TransferDialog *m_transferDialog = nullptr;
    bool m_deviceConnected = false; ///< DeviceConnected
    DeviceLock m_deviceLock;        ///< held while connected, as kennwerk-cli holds it for a command
    int m_running = 0;              ///< operations started by launch() that have not ended
    bool m_exiting = false;         ///< Exit was chosen: nothing more is shown
    QString m_restoreChosen;        ///< a backup the user chose to restore, not yet sent

    QAction *m_connect;
    QAction *m_disconnect;
    QAction *m_choosePort;
    QAction *m_profileFrom;
    QAction *m_profileTo;
    QAction *m_info;
};

} // namespace kw
