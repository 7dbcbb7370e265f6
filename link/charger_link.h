#pragma once

#include "frame_codec.h"
#include "reply_wait.h"
#include "task.h"
#include "value_helpers.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace kw {

class Capsule;
class Language;
class MessageSink;
class SerialChannel;

/// One exchange with the charger: the operation, the property or command id, and the value bytes of
/// a set (none for a get). The frame is built from it for every try, and the reply is judged against it.
struct LinkRequest
{
    std::uint8_t op = kOpGetProp;
    int id = 0;
    QByteArray value;

    std::uint8_t idHigh() const { return HiByte(id); }
    std::uint8_t idLow() const { return LoByte(id); }

    static LinkRequest get(int id) { return {kOpGetProp, id, {}}; }
    /// A property value, as two bytes (EncodeValue).
    static LinkRequest set(int id, std::int32_t value) { return {kOpSetProp, id, EncodeValue(value)}; }
    /// A command (download start or end, logout): one control character.
    static LinkRequest command(int id, std::uint8_t control) { return {kOpSetProp, id, QByteArray(1, char(control))}; }
};

/// The link's waits, in milliseconds. The defaults are what the charger needs; tests shorten them so
/// that a silent charger costs them little.
struct LinkTiming
{
    int replyTimeoutMs = 400; ///< for the reply to one request
    int sendTimeoutMs = 400;  ///< for the output of one request to leave the port
    int wakeUpPauseMs = 75;   ///< after each wake-up text of a repeated login
    /// A reply that began and then got no byte for this long stopped mid-frame: a few byte times at
    /// 19200 baud, and a USB adapter's latency (up to 16 ms) besides.
    int replyGapMs = 30;
    int logoutPauseMs = 300;  ///< between the acknowledged logout and closing the port
};

/// How a transfer ended, for the closing report when rows were left out.
struct TransferReport
{
    bool send = true;
    int total = 0;             ///< rows the transfer had to move
    int arrived = 0;           ///< rows the charger took (send) or gave (receive)
    bool cancelledByUser = false; ///< the progress dialog's Cancel, not an Abort after a failed row
    bool stoppedAtRow = false;    ///< the row-failure policy said Stop
    bool startAcknowledged = false; ///< send: the download start was taken (rows went out after it)
    bool endAcknowledged = false;   ///< send: the download end was taken (the charger uses the new rows)
    bool lineLost = false;     ///< the line failed or the charger went away before the transfer ended
    bool chargerSilent = false; ///< lineLost because the charger stopped answering (the port stayed open)
    int lastAnsweredRow = 0;    ///< the last row the charger answered before it stopped (0: none)
    QList<int> refused;        ///< rows the charger refused (a send); they are among leftOut
    QList<int> leftOut;        ///< property ids of the rows left out, in table order
    /// Rows that got through only in a later round (or on the caller's Retry), in the order they did.
    QList<int> repaired;
};

/// What the caller wants done with a row that did not get through after all its tries.
enum class RowFailureChoice {
    Retry,    ///< the same frame again, with a fresh count of tries
    LeaveOut, ///< the row keeps its old value (on the charger, or in the capsule) and the transfer goes on
    Stop,     ///< the row and every row after it are left out; a send still ends its download
};

/// A row that did not get through.
struct RowFailure
{
    bool send = true;
    int id = 0;
    QString key; ///< the row's key name (GetTextOfProperty)
};

/// Decides about a row that did not get through. The link asks nobody itself: a window asks the user,
/// a command line follows its option, a station follows its set-up.
using RowFailurePolicy = std::function<RowFailureChoice(const RowFailure &)>;

/// A row as the messages name it: its key, and for a section row "(Section n)" in language.
QString RowName(const Capsule &capsule, int id, const Language &language);

/// The Abort/Retry/Ignore message 1102 (send) or 1101 (receive) on messages, naming the row's key:
/// Retry tries again, Ignore leaves the row out, Abort stops.
RowFailurePolicy RowFailureQuestion(MessageSink &messages);

/// What the link shows to the user besides messages: the connection indicators.
class LinkView
{
public:
    virtual ~LinkView() = default;
    /// Menu items, status labels and DeviceConnected for the connected or not-connected state.
    virtual void setConnectedState(bool connected) = 0;
    /// The charger type box.
    virtual void setChargerType(const QString &text) = 0;
};

/// The line to the charger: login, logout, exchanges of frames and whole-profile transfers.
/// Every operation is a Task driven by the channel's signals and the link's one timer: it waits for
/// bytes, for its output to leave, or for a deadline, and never spins an event loop of its own. One
/// operation runs at a time (busy()); the thread that owns the link must run its event loop.
class ChargerLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReplyTimeoutMs = LinkTiming{}.replyTimeoutMs;
    static constexpr int kLoginAttempts = 4;
    static constexpr int kExchangeAttempts = 5;
    /// Logins before ConnectZLT asks (message 1100); each after the first resyncs and wakes the charger.
    static constexpr int kLogins = 3;
    /// Further rounds of kExchangeAttempts tries for the rows of a transfer that did not get through.
    static constexpr int kRowRounds = 2;
    static constexpr int kSendProgressMaximum = 156;
    static constexpr int kReceiveProgressMaximum = 160;
    static constexpr int kOldestFirmware = 200; ///< version x 100

    ChargerLink(Capsule &capsule, SerialChannel &channel, MessageSink &messages, LinkView &view,
                QObject *parent = nullptr);
    ~ChargerLink() override;

    /// Who decides about a row that did not get through; by default, RowFailureQuestion on the
    /// link's messages.
    void setRowFailurePolicy(RowFailurePolicy policy) { m_rowFailurePolicy = std::move(policy); }

    /// The language of the texts the link writes itself (section names in the closing message; the port,
    /// cause and remedy under the connection messages).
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
    void setReplyTimeoutMs(int ms) { m_timing.replyTimeoutMs = ms; }
    /// All the waits at once (tests).
    void setTiming(const LinkTiming &timing) { m_timing = timing; }
    /// Whether a repeated request goes out after the resync filler (on by default; off for a charger
    /// that dislikes it).
    void setResync(bool on) { m_resync = on; }
    /// Logins before ConnectZLT asks whether to try again (kLogins unless set; at least 1).
    void setLogins(int logins) { m_logins = std::max(1, logins); }
    /// Whether the first login of the next ConnectZLT also wakes the charger first (as every later
    /// one does): a station that tries one login at a time alternates, for a charger that sleeps.
    void setWakeFirst(bool wake) { m_wakeFirst = wake; }
    /// Further rounds for rows that did not get through (kRowRounds unless set; 0: none).
    void setRowRounds(int rounds) { m_rowRounds = std::max(0, rounds); }
    const LinkTiming &timing() const { return m_timing; }
    /// How long the rows of a transfer now wait for the first byte of a reply (learned this session).
    int rowReplyWaitMs() const { return m_answerTimes.waitMs(); }

    /// Opens the port and logs in; asks (message 1100) whether to try again when no login was answered.
    Task<bool> ConnectZLT();
    Task<void> DisconnectZLT();
    /// Reads the identity rows; true when the last of them (the firmware version) arrived. Stops at the
    /// first row that got no byte at all: a charger that does not answer has no identity to give.
    Task<bool> ReceiveReadOnlyInfo();
    /// Transfers for a caller that reports the outcome itself: progress comes as transferProgressed(),
    /// row failures go to the row-failure policy, and a lost line ends the connection with its port
    /// error once the outermost operation ends.
    /// Sends the rows of rows (writable ones only; of them only those in only, when given), framed by
    /// the download start and end. rows must stay as they are until the task ends.
    Task<TransferReport> SendRows(const Capsule &rows, QList<int> only = {});
    /// Receives every row (only those in only, when given) into target; rowsReceived() names those
    /// that arrived. target must live until the task ends.
    Task<TransferReport> ReceiveRowsInto(Capsule &target, QList<int> only = {});

    /// TransferAbort by the user (the progress dialog's Cancel): the running transfer ends before its
    /// next row; a login that runs ends at once.
    void abortTransfer();

    /// Menu commands. connectCommand also reads the identity, shows the type and warns of old firmware.
    Task<bool> connectCommand();
    Task<void> disconnectCommand();
    /// Closes the port at once, without a logout; the indicators show the not-connected state, in case
    /// the program does not end after all.
    void exitCommand();

    bool isOpen() const;
    /// True while an exchange runs; commands that talk to the charger must not start then.
    bool busy() const { return m_busy > 0; }
    /// Whether the last ConnectZLT was ended by abortTransfer.
    bool connectCancelled() const { return m_connectCancelled; }
    /// The last transfer's counts and left-out rows.
    const TransferReport &lastTransfer() const { return m_report; }
    /// Whether the identity row id (1..6) came from the charger since the last ConnectZLT began; the
    /// capsule holds a placeholder or an older charger's value for a row that did not.
    bool identityRowReceived(int id) const { return m_identityReceived.contains(id); }
    /// Ids of the rows whose value came from the charger during the last transfer.
    const QSet<int> &rowsReceived() const { return m_rowsReceived; }

    /// Holds the link busy for as long as it lives: a job of several transfers is one operation, so
    /// no other command starts between them, and a lost line is reported once, when the job is over.
    class BusyScope;
    /// True when the line failed or vanished under a connection: the port is gone.
    bool lineLost() const;

signals:
    void busyChanged(bool busy);
    /// A login went unanswered and the next one starts (resync, wake-ups, login text).
    void loginRepeated();
    /// A transfer's progress counter after each row (value at most maximum).
    void transferProgressed(int value, int maximum);

private:
    struct TransferRow
    {
        int id;
        bool moves; ///< the transfer moves it (a send skips the read-only rows)
    };
    /// What woke a waiting operation.
    enum class Wake { Input, Output, Failed, Timeout, Cancel };
    /// How one try of a request ended.
    enum class Reply { Accepted, Refused, Wrong, Cut, None, LineFailed };
    /// Which wait the reply to a request gets: the learned one of a row, or the full time-out.
    enum class WaitKind { Row, Full };
    class Waiter;
    struct ExchangeResult
    {
        Reply last = Reply::None;
        bool accepted() const { return last == Reply::Accepted; }
        bool refused() const { return last == Reply::Refused; }
    };

    /// Sends request until it is answered, at most attempts times; a repeat, and a first try after an
    /// exchange that failed, go out after the resync filler. A refusal ends the tries (the charger
    /// gave its answer). silentStopMs: when nothing at all came for that long, no further try (0: all).
    Task<ExchangeResult> exchange(LinkRequest request, int attempts = kExchangeAttempts, WaitKind wait = WaitKind::Row,
                                  int silentStopMs = 0);
    /// One try's wait for the reply to request, just sent.
    Task<Reply> awaitReply(const LinkRequest &request, int firstByteWaitMs);
    Reply judgeFrame(const LinkRequest &request);
    /// Waits ms on the link's own timer (bytes that come meanwhile are taken in); a failed line, a
    /// closed port or a cancelled login end it early.
    Task<void> pause(int ms);
    /// Sends the frame of request from a clean receive buffer, and waits until it has left the port.
    Task<void> sendFrame(const LinkRequest &request);
    /// Waits until the channel has written out what it was given, the line failed, or the send
    /// time-out passed.
    Task<void> waitForSent();
    /// After a row that got no byte at all in all its tries: whether the charger answers one short probe.
    /// Noise brings bytes and a refused row an answer; a charger that says nothing to the probe either
    /// is gone (a cable pulled at the charger, a charger switched off behind a USB adapter).
    Task<bool> chargerStillAnswers();
    /// A row's exchange failed: true when the charger has stopped answering, which ends the transfer.
    Task<bool> stoppedAnswering(quint64 bytesBefore);
    /// The resync filler (ResyncFiller), when resync is on.
    /// textFollows: a text (the login, the wake-up) goes next; the filler then ends with CR LF.
    Task<void> sendResync(bool textFollows = false);
    /// Tries of a request outside a transfer's rows (download start and end, the identity): those of
    /// every row round together.
    int commandAttempts() const { return kExchangeAttempts * (1 + m_rowRounds); }
    /// A stretch without a byte after which a request with many tries gives up: a few reply time-outs.
    int silentStopMs() const { return kSilentStretchTimeouts * m_timing.replyTimeoutMs; }
    /// Sends a plain text (wake-up or login); a secret one is traced as <login> and wiped after.
    Task<void> sendText(QByteArray text, bool secret);
    /// Hands what the send buffer holds to the channel, and wipes the copy handed over.
    void writeSendBuffer();
    /// The frame trace (kennwerk.link): direction, time and the bytes in hex.
    void traceFrame(char direction, const QByteArray &bytes) const;
    /// One login: three wake-up texts first when asked, then the login text and the type get.
    Task<bool> loginOnce(bool wakeUp);
    /// The logins of one ConnectZLT round: true when one was answered.
    Task<bool> loginRound(bool again);
    void storeReplyValue(const LinkRequest &request, std::int32_t value);

    // The steps of a transfer.
    /// rows: what a send sends; target: where a receive goes.
    Task<TransferReport> transfer(bool send, const Capsule *rows, Capsule *target, QList<int> only);
    Task<void> runTransfer(bool send, const Capsule &rows, QList<int> only);
    void startReport(bool send);
    QList<TransferRow> transferOrder(const Capsule &rows, bool send, const QList<int> &only) const;
    Task<bool> downloadCommand(std::uint8_t control);
    /// A request outside a transfer's rows (download start and end, an identity row): the tries of every
    /// round, each with the whole reply time-out. Sets m_chargerSilent when the charger is gone.
    Task<bool> commandExchange(LinkRequest request);
    /// Moves the rows in order until the end, an abort or a lost line; returns the index it stopped at.
    Task<qsizetype> moveRows(const Capsule &rows, QList<TransferRow> order, bool send);
    /// The request that moves row id: its value from rows for a send, a get for a receive.
    LinkRequest rowRequest(const Capsule &rows, int id, bool send) const;
    /// The rows that did not get through in the first pass: further rounds, then the row-failure policy
    /// for each that failed every round.
    Task<void> retryRows(const Capsule &rows, QList<int> putAside, bool send);
    /// A row that failed every round: the policy decides. True when a Retry got it through; false after
    /// LeaveOut, Stop or a lost line.
    Task<bool> decideFailedRow(const Capsule &rows, int id, bool send);
    /// After an abort, every row not yet handled is left out too.
    void leaveOutRest(const QList<TransferRow> &order, qsizetype from);
    void leaveOut(int id);

    bool openPort();
    void onBytes(const QByteArray &bytes);
    void onBytesWritten();
    void onFailed(int code, const QString &detail);
    /// Resumes the operation that waits, telling it why.
    void wake(Wake reason);
    bool transferGoesOn() const;
    /// Ends a connection whose line failed: not-connected state and one message that names the port and
    /// the cause (a lost connection, or a connect that failed during the login).
    void reportLostLine();
    /// The not-connected state of the indicators.
    void showNotConnected();
    QString rowName(int id) const;
    /// The language of the texts the link writes itself: setLanguage's, else the messages'.
    int textLanguage() const;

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
    bool m_connecting = false;
    bool m_connectCancelled = false;
    bool m_chargerSilent = false; ///< the running transfer ended: the charger stopped answering
    int m_silentRows = 0;         ///< rows in a row that got no byte at all
    /// Rows in a row without a byte before the charger is probed, and the probe's tries.
    static constexpr int kSilentRowsBeforeProbe = 2;
    static constexpr int kSilenceProbeAttempts = 3;
    static constexpr int kSilentStretchTimeouts = 3;
    quint64 m_bytesIn = 0;        ///< every byte that came from the charger's side, noise included
    qint64 m_lastByteAt = 0;      ///< when the last of them came (LinkClock)
    qint64 m_lastAnswerMs = -1;   ///< the last reply's answer time (-1: no byte came)
    bool m_cancelledByUser = false;
    bool m_loginSent = false;
    int m_busy = 0;
    LinkTiming m_timing;
    LinkClock m_clock;
    AnswerTimes m_answerTimes;
    int m_portFailure = 0;
    QString m_portFailureDetail;
    TransferReport m_report;
    RowFailurePolicy m_rowFailurePolicy;
    bool m_resync = true;
    bool m_lastExchangeFailed = false; ///< the receiver may still hold remains of its requests
    int m_logins = kLogins;
    bool m_wakeFirst = false;
    int m_rowRounds = kRowRounds;
    QSet<int> m_identityReceived;
    QSet<int> m_rowsReceived;
    Capsule *m_receiveTarget = nullptr; ///< where received values go; null: m_capsule
    // The one wait that runs: the operation to resume, and the timer of its deadline.
    std::coroutine_handle<> m_waiter;
    bool m_waitingForOutput = false;
    bool m_wakeOnBytes = true; ///< an input wait ends at any byte, not only at a whole frame
    Wake m_wakeReason = Wake::Timeout;
    QTimer m_waitTimer;
};

class ChargerLink::BusyScope
{
public:
    explicit BusyScope(ChargerLink &link);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    ChargerLink &m_link;
};

} // namespace kw
