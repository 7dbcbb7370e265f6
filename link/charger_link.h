#pragma once

#include "frame_codec.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace kw {

class Capsule;
class Language;
class MessageSink;
class SerialChannel;

/// How a transfer ended, for the closing report when rows were left out.
struct TransferReport
{
    bool send = true;
    int total = 0;             ///< rows the transfer had to move
    int arrived = 0;           ///< rows the charger took (send) or gave (receive)
    bool cancelledByUser = false; ///< the progress dialog's Cancel, not an Abort after a failed row
    QList<int> leftOut;        ///< property ids of the rows left out, in table order
};

/// What the link shows to the user besides messages: the connection indicators and transfer progress.
class LinkView
{
public:
    virtual ~LinkView() = default;
    /// Menu items, status labels and DeviceConnected for the connected or not-connected state.
    virtual void setConnectedState(bool connected) = 0;
    /// The charger type box.
    virtual void setChargerType(const QString &text) = 0;
    /// Shows the transfer progress (caption 2202 for a send, 2203 for a receive) with its maximum.
    virtual void transferStarted(bool send, int maximum) = 0;
    virtual void transferProgress(int value) = 0;
    /// Closes the progress display.
    virtual void transferFinished() = 0;
};

/// The line to the charger: login, logout, exchanges of frames and whole-profile transfers.
/// Every wait runs a nested event loop that ends on the awaited event or a monotonic deadline.
class ChargerLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReplyTimeoutMs = 400;
    static constexpr int kSendTimeoutMs = 400;
    static constexpr int kWakeUpPauseMs = 75;
    static constexpr int kLogoutPauseMs = 300;
    static constexpr int kLoginAttempts = 4;
    static constexpr int kExchangeAttempts = 5;
    static constexpr int kSendProgressMaximum = 156;
    static constexpr int kReceiveProgressMaximum = 160;
    static constexpr int kOldestFirmware = 200; ///< version x 100

    ChargerLink(Capsule &capsule, SerialChannel &channel, MessageSink &messages, LinkView &view,
                QObject *parent = nullptr);

    /// The language of the texts the link writes itself (section names in the closing message).
    void setLanguage(const Language &lang) { m_lang = &lang; }
    /// The seven letters that open the charger's programming access (a secret; never logged).
    void setLoginWord(const QByteArray &word)
    {
        forgetLoginWord();
        m_loginWord = word;
    }
    /// Wipes the login word where it lies (after a login that failed with it); a later ConnectZLT
    /// needs setLoginWord again.
    void forgetLoginWord();
    bool hasLoginWord() const { return !m_loginWord.isEmpty(); }
    /// Whether the last ConnectZLT got as far as sending the login text (a failure before that says
    /// nothing about the word).
    bool loginSent() const { return m_loginSent; }
    /// The reply time-out (kReplyTimeoutMs unless a test wants its faults to cost less time).
    void setReplyTimeoutMs(int ms) { m_replyTimeoutMs = ms; }

    bool ConnectZLT();
    void DisconnectZLT();
    void SendFrame();
    void WaitForSent();
    /// Waits for the reply to the request just sent; true when it was accepted (a get's value is stored).
    bool WaitForReply(std::uint8_t op, std::uint8_t idHigh, std::uint8_t idLow, std::int32_t *value = nullptr);
    /// Reads the identity rows; true when the last of them (the firmware version) arrived.
    bool ReceiveReadOnlyInfo();
    void SendReceiveProfile(bool send);
    /// TransferAbort by the user (the progress dialog's Cancel): the running transfer ends before its next row.
    void abortTransfer()
    {
        m_transferAbort = true;
        m_cancelledByUser = true;
    }

    /// Menu commands. connectCommand also reads the identity, shows the type and warns of old firmware.
    bool connectCommand();
    void disconnectCommand();
    /// Closes the port at once, without a logout; the indicators show the not-connected state, in case
    /// the program does not end after all.
    void exitCommand();

    bool isOpen() const;
    /// True while an exchange runs; commands that talk to the charger must not start then.
    bool busy() const { return m_busy > 0; }
    /// Rows the last transfer left out (Ignore or Abort), as "key (Section n)".
    const QStringList &leftOutRows() const { return m_leftOut; }
    /// The last transfer's counts and left-out rows.
    const TransferReport &lastTransfer() const { return m_report; }
    /// Who tells the user about left-out rows; without one, the link lists their keys in message
    /// 1103 or 1104 itself.
    void setLeftOutReporter(std::function<void(const TransferReport &)> reporter) { m_leftOutReporter = std::move(reporter); }
    /// Whether the identity row id (1..6) came from the charger since the last ConnectZLT began; the
    /// capsule holds a placeholder or an older charger's value for a row that did not.
    bool identityRowReceived(int id) const { return m_identityReceived.contains(id); }
    /// Ids of the rows whose value came from the charger during the last SendReceiveProfile.
    const QSet<int> &rowsReceived() const { return m_rowsReceived; }

signals:
    void busyChanged(bool busy);
    /// A complete frame arrived (the assembler's FrameReceived went up).
    void frameCompleted();

private:
    class BusyScope;
    bool exchange(std::uint8_t op, std::uint8_t idHigh, std::uint8_t idLow);
    bool openPort();
    void pause(int ms);
    void onBytes(const QByteArray &bytes);
    void onFailed(int code, const QString &detail);
    /// True when the line failed or vanished under a connection: the port is gone.
    bool lineLost() const;
    /// Ends a connection whose line failed: not-connected state and one message with the port's code.
    void reportLostLine();
    /// The not-connected state of the indicators.
    void showNotConnected();
    QString rowName(std::uint8_t hi, std::uint8_t lo) const;
    QString portFailureDetail() const;

    Capsule &m_capsule;
    SerialChannel &m_channel;
    MessageSink &m_messages;
    LinkView &m_view;
    QByteArray m_loginWord;
    const Language *m_lang = nullptr;
    SendBuffer m_sendBuffer;
    FrameAssembler m_assembler;
    bool m_deviceConnected = false;
    bool m_transferAbort = false;
    bool m_cancelledByUser = false;
    bool m_loginSent = false;
    int m_busy = 0;
    int m_replyTimeoutMs = kReplyTimeoutMs;
    int m_portFailure = 0;
    QString m_portFailureDetail;
    QStringList m_leftOut;
    TransferReport m_report;
    std::function<void(const TransferReport &)> m_leftOutReporter;
    QSet<int> m_identityReceived;
    QSet<int> m_rowsReceived;
};

} // namespace kw
