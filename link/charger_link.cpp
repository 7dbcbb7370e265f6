#include "charger_link.h"

#include "capsule.h"
#include "connection_texts.h"
#include "identity_texts.h"
#include "log_categories.h"
#include "login_word.h"
#include "messages.h"
#include "serial_channel.h"
#include "string_table.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace kw {

namespace {

const QByteArray kWakeUpText = QByteArrayLiteral("dummy\r\n");
constexpr int kWakeUpTexts = 3;

/// Milliseconds on a monotonic clock shared by every trace line of the program run.
qint64 traceClockMs()
{
    static const LinkClock clock = SteadyLinkClock();
    return clock();
}

} // namespace

/// The awaiter of the link's one wait: for output to leave (forOutput) or for input, until the
/// deadline ms from now. A frame destroyed while it waits lets go of the link's wait.
class ChargerLink::Waiter
{
public:
    Waiter(ChargerLink &link, int ms, bool forOutput) : m_link(link), m_ms(std::max(ms, 0)), m_forOutput(forOutput) {}
    Waiter(const Waiter &) = delete;
    Waiter &operator=(const Waiter &) = delete;
    ~Waiter()
    {
        if (m_handle && m_link.m_waiter == m_handle) {
            m_link.m_waiter = {};
            m_link.m_waitTimer.stop();
        }
    }

    bool await_ready() const
    {
        if (!m_link.m_channel.isOpen())
            return true;
        return m_forOutput && m_link.m_channel.bytesToWrite() == 0;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_link.m_waiter = handle;
        m_link.m_waitingForOutput = m_forOutput;
        m_link.m_wakeReason = Wake::Timeout;
        m_link.m_waitTimer.start(m_ms);
    }
    Wake await_resume()
    {
        const bool suspended = bool(m_handle);
        m_handle = {};
        if (!m_link.m_channel.isOpen())
            return Wake::Failed;
        return suspended ? m_link.m_wakeReason : Wake::Output;
    }

private:
    ChargerLink &m_link;
    int m_ms;
    bool m_forOutput;
    std::coroutine_handle<> m_handle;
};

RowFailurePolicy RowFailureQuestion(MessageSink &messages)
{
    return [&messages](const RowFailure &row) {
        const int answer = messages.ShowMessageByCode(row.send ? kMsgPropertyNotSent : kMsgPropertyNotReceived, row.key);
        if (answer == kAnswerRetry)
            return RowFailureChoice::Retry;
        return answer == kAnswerIgnore ? RowFailureChoice::LeaveOut : RowFailureChoice::Stop;
    };
}

ChargerLink::ChargerLink(Capsule &capsule, SerialChannel &channel, MessageSink &messages, LinkView &view, QObject *parent)
    : QObject(parent), m_capsule(capsule), m_channel(channel), m_messages(messages), m_view(view),
      m_clock(SteadyLinkClock()), m_rowFailurePolicy(RowFailureQuestion(messages))
{
    m_waitTimer.setSingleShot(true);
    m_waitTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] { wake(Wake::Timeout); });
    connect(&m_channel, &SerialChannel::bytesReceived, this, &ChargerLink::onBytes);
    connect(&m_channel, &SerialChannel::bytesWritten, this, &ChargerLink::onBytesWritten);
    connect(&m_channel, &SerialChannel::failed, this, &ChargerLink::onFailed);
    m_answerTimes.reset(m_timing.replyTimeoutMs);
}

ChargerLink::~ChargerLink()
{
    // An operation still suspended here is never resumed: its frame belongs to whoever holds its task.
    m_waiter = {};
    forgetLoginWord();
}

bool ChargerLink::isOpen() const
{
    return m_channel.isOpen();
}

void ChargerLink::traceFrame(char direction, const QByteArray &bytes) const
{
    if (lcLink().isDebugEnabled())
        qCDebug(lcLink).noquote() << traceClockMs() << "ms" << direction << bytes.toHex(' ').toUpper();
}

void ChargerLink::wake(Wake reason)
{
    if (!m_waiter)
        return;
    const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
    m_waitTimer.stop();
    m_wakeReason = reason;
    // The last thing this call does: the operation may end, and its owner go on, from here.
    waiter.resume();
}

void ChargerLink::onBytes(const QByteArray &bytes)
{
    m_bytesIn += quint64(bytes.size());
    m_lastByteAt = m_clock();
    // Byte by byte, so that every completed frame is traced even when several arrive in one read; the
    // waiting reply judges the latest.
    for (char byte : bytes) {
        m_assembler.AppendReceivedBytes(QByteArray(1, byte));
        if (m_assembler.FrameReceived())
            traceFrame('<', m_assembler.ReceivedFrame());
    }
    // A reply's first bytes move its deadline (from the first-byte wait to the gap), and a whole frame
    // ends the wait; the bytes between them only move the gap, which the waiting reply finds when its
    // timer runs out. So a reply costs a wake-up or two, not one per byte.
    if (m_waiter && !m_waitingForOutput && (m_wakeOnBytes || m_assembler.FrameReceived()))
        wake(Wake::Input);
}

void ChargerLink::onBytesWritten()
{
    if (m_waiter && m_waitingForOutput && m_channel.bytesToWrite() == 0)
        wake(Wake::Output);
}

void ChargerLink::onFailed(int code, const QString &detail)
{
    m_portFailure = code;
    m_portFailureDetail = detail;
    if (m_busy == 0) {
        // Nothing waits on the line (the charger went away while idle): say so now.
        reportLostLine();
        return;
    }
    wake(Wake::Failed); // ends any wait at once; the closed port makes it fail
}

void ChargerLink::abortTransfer()
{
    m_transferAbort = true;
    m_cancelledByUser = true;
    if (m_connecting) {
        // A login has nothing half-done to finish: it ends now, not after its tries.
        m_connectCancelled = true;
        wake(Wake::Cancel);
    }
}

bool ChargerLink::transferGoesOn() const
{
    return !m_transferAbort && m_channel.isOpen();
}

bool ChargerLink::lineLost() const
{
    return m_portFailure != 0 || (m_deviceConnected && !m_channel.isOpen());
}

void ChargerLink::showNotConnected()
{
    m_deviceConnected = false;
    m_view.setConnectedState(false);
    m_view.setChargerType(QStringLiteral("- - -"));
}

void ChargerLink::reportLostLine()
{
    // Lost only when the charger was connected; during the login it is a connect that failed.
    const bool wasConnected = m_deviceConnected;
    const QString text = LineFailedText(m_channel.deviceName(), m_portFailureDetail, wasConnected, textLanguage());
    m_portFailure = 0;
    m_portFailureDetail.clear();
    m_channel.close();
    showNotConnected();
    m_messages.ShowMessageByCode(wasConnected ? kMsgConnectionLost : kMsgConnectPortFailed, text);
}

bool ChargerLink::openPort()
{
    if (m_channel.isOpen())
        return true;
    m_portFailure = 0;
    const SerialChannel::Result result = m_channel.open();
    if (result.errorCode != 0) {
        m_messages.ShowMessageByCode(kMsgConnectPortFailed,
                                     PortNotOpenedText(m_channel.deviceName(), result, textLanguage()));
        return false;
    }
    return true;
}

void ChargerLink::writeSendBuffer()
{
    // Whatever the assembler holds now (a stray byte, the remains of a frame that lost a byte, a late
    // reply) would only keep the answer to this request from being seen: every request, and every
    // repeat of one, starts from a clean buffer, so one bad byte costs one try.
    m_assembler.discard();
    QByteArray bytes = m_sendBuffer.toByteArray();
    m_channel.write(bytes);
    WipeSecret(bytes); // it may be the login text
}

Task<void> ChargerLink::waitForSent()
{
    const qint64 deadline = m_clock() + m_timing.sendTimeoutMs;
    while (m_channel.isOpen() && m_channel.bytesToWrite() > 0) {
        const qint64 left = deadline - m_clock();
        if (left <= 0)
            break;
        const Wake wake = co_await Waiter(*this, int(left), true);
        if (wake == Wake::Failed || wake == Wake::Cancel)
            break;
    }
}

Task<void> ChargerLink::pause(int ms)
{
    const qint64 deadline = m_clock() + ms;
    for (qint64 left = ms; left > 0 && m_channel.isOpen() && !m_connectCancelled; left = deadline - m_clock()) {
        m_wakeOnBytes = false;
        const Wake wake = co_await Waiter(*this, int(left), false);
        if (wake == Wake::Failed)
            break;
    }
}

Task<void> ChargerLink::sendFrame(const LinkRequest &request)
{
    if (!m_channel.isOpen())
        co_return;
    BuildFrame(m_sendBuffer, request.op, request.idHigh(), request.idLow(), request.value);
    traceFrame('>', m_sendBuffer.toByteArray());
    writeSendBuffer();
    co_await waitForSent();
}

Task<void> ChargerLink::sendText(QByteArray text, bool secret)
{
    if (!m_channel.isOpen()) {
        WipeSecret(text);
        co_return;
    }
    m_sendBuffer.setText(text);
    if (secret) {
        qCDebug(lcLink).noquote() << traceClockMs() << "ms > <login>";
    } else if (lcLink().isDebugEnabled()) {
        qCDebug(lcLink).noquote() << traceClockMs() << "ms >" << text.toHex(' ').toUpper()
                                  << QString::fromLatin1(text.trimmed());
    }
    WipeSecret(text);
    writeSendBuffer();
    if (secret) {
        // The login word does not stay in the send buffer longer than needed.
        WipeSecret(m_sendBuffer.bytes.data(), m_sendBuffer.bytes.size());
        m_sendBuffer.count = 0;
    }
    co_await waitForSent();
}

ChargerLink::Reply ChargerLink::judgeFrame(const LinkRequest &request)
{
    const QByteArray reply = m_assembler.ReceivedFrame();
    m_assembler.lowerFrameReceived();
    if (!CheckReceivedFrame(reply))
        return Reply::Wrong;
    const ReplyVerdict verdict = JudgeReply(reply, request.op, request.idHigh(), request.idLow());
    if (verdict.refused)
        return Reply::Refused;
    if (!verdict.accepted)
        return Reply::Wrong;
    if (request.op == kOpGetProp && verdict.value)
        storeReplyValue(request, *verdict.value);
    return Reply::Accepted;
}

Task<ChargerLink::Reply> ChargerLink::awaitReply(const LinkRequest &request, int firstByteWaitMs)
{
    const quint64 bytesBefore = m_bytesIn;
    ReplyWait wait(m_clock(), firstByteWaitMs, m_timing.replyGapMs);
    for (;;) {
        if (!m_channel.isOpen())
            co_return Reply::LineFailed;
        // A reply that came whole is judged at once; one that is wrong is tried again at once.
        if (m_bytesIn != bytesBefore)
            wait.bytesCame(m_lastByteAt);
        m_lastAnswerMs = wait.answerTime();
        if (m_assembler.FrameReceived())
            co_return judgeFrame(request);
        const qint64 now = m_clock();
        if (wait.expired(now))
            co_return wait.began() ? Reply::Cut : Reply::None;
        m_wakeOnBytes = !wait.began();
        const Wake wake = co_await Waiter(*this, int(wait.deadline() - now), false);
        if (wake == Wake::Cancel)
            co_return Reply::None;
    }
}

void ChargerLink::storeReplyValue(const LinkRequest &request, std::int32_t value)
{
    (m_receiveTarget ? *m_receiveTarget : m_capsule).PutDataToCapsule(request.idHigh(), request.idLow(), value);
    m_rowsReceived.insert(request.id);
    if (request.id >= kParTypeLastDigit && request.id <= kParFirmwareVersion)
        m_identityReceived.insert(request.id);
}

Task<void> ChargerLink::sendResync(bool textFollows)
{
    if (!m_resync || !m_channel.isOpen())
        co_return;
    // A charger reads a login as the whole line up to CR LF: before a text the filler ends the line, so
    // that the text starts one of its own.
    const QByteArray filler = textFollows ? ResyncFiller() + "\r\n" : ResyncFiller();
    traceFrame('>', filler);
    m_assembler.discard();
    m_channel.write(filler);
    co_await waitForSent();
}

Task<ChargerLink::ExchangeResult> ChargerLink::exchange(LinkRequest request, int attempts, WaitKind waitKind,
                                                        int silentStopMs)
{
    // A request whose Length or End byte was hit stays in the charger's buffer and swallows the repeats
    // that follow it: a repeat goes out behind the filler that empties that buffer. A clean line never
    // repeats, so it carries no filler.
    ExchangeResult result;
    const qint64 started = m_clock();
    const quint64 bytesAtStart = m_bytesIn;
    for (int attempt = 0; attempt < attempts && m_channel.isOpen() && !m_connectCancelled; ++attempt) {
        const bool firstTry = attempt == 0 && !m_lastExchangeFailed;
        if (!firstTry)
            co_await sendResync();
        co_await sendFrame(request);
        const int waitMs = waitKind == WaitKind::Row ? m_answerTimes.waitMs() : m_timing.replyTimeoutMs;
        result.last = co_await awaitReply(request, waitMs);
        if (result.accepted() && firstTry && m_lastAnswerMs >= 0)
            m_answerTimes.add(m_lastAnswerMs);
        m_lastExchangeFailed = !result.accepted();
        if (result.accepted() || result.refused() || result.last == Reply::LineFailed)
            break;
        // Nothing at all for a stretch of a few reply time-outs: the tries left would cost seconds.
        if (silentStopMs > 0 && m_bytesIn == bytesAtStart && m_clock() - started >= silentStopMs)
            break;
    }
    co_return result;
}

Task<bool> ChargerLink::loginOnce(bool wakeUp)
{
    // A repeated login also clears what a login or get hit by noise may have left in the charger.
    if (wakeUp)
        co_await sendResync(true);
    for (int i = 0; wakeUp && i < kWakeUpTexts && !m_connectCancelled; ++i) {
        co_await sendText(kWakeUpText, false);
        co_await pause(m_timing.wakeUpPauseMs);
    }
    // Half the gets follow the login text. When none is answered, noise may have hit the text: it goes
    // once more behind the filler (a login while logged in only starts the session afresh), and the
    // other half of the gets follow it.
    const LinkRequest typeGet = LinkRequest::get(kParTypeLastDigit);
    for (int half = 0; half < 2 && m_channel.isOpen() && !m_connectCancelled; ++half) {
        if (half > 0)
            co_await sendResync(true);
        co_await sendText(m_loginWord + "\r\n", true);
        m_loginSent = true;
        m_lastExchangeFailed = false;
        const int tries = half == 0 ? kLoginAttempts / 2 : kLoginAttempts - kLoginAttempts / 2;
        const ExchangeResult answered = co_await exchange(typeGet, tries, WaitKind::Full);
        if (answered.accepted())
            co_return true;
    }
    co_return false;
}

Task<bool> ChargerLink::loginRound(bool again)
{
    // A login text hit by noise goes unanswered like a wrong word: it is tried again before asking.
    for (int login = 0; login < m_logins && !m_connectCancelled; ++login) {
        if (login > 0)
            emit loginRepeated();
        const bool loggedIn = co_await loginOnce(again || login > 0 || m_wakeFirst);
        if (loggedIn)
            co_return true;
        if (m_portFailure != 0 || !m_channel.isOpen())
            break;
    }
    co_return false;
}

Task<bool> ChargerLink::ConnectZLT()
{
    BusyScope busy(*this);
    m_loginSent = false;
    m_connectCancelled = false;
    m_transferAbort = false;
    m_cancelledByUser = false;
    m_identityReceived.clear();
    m_answerTimes.reset(m_timing.replyTimeoutMs);
    m_connecting = true;
    const auto connected = qScopeGuard([this] { m_connecting = false; });
    for (bool again = false;; again = true) {
        if (!openPort())
            co_return false;
        const bool loggedIn = co_await loginRound(again);
        if (loggedIn) {
            m_deviceConnected = true;
            m_view.setConnectedState(true);
            co_return true;
        }
        if (m_connectCancelled) {
            m_channel.close();
            co_return false;
        }
        if (m_portFailure != 0)
            co_return false; // the line failed: reported once the connect is over
        const int answer =
            m_messages.ShowMessageByCode(kMsgConnectFailed, NoAnswerText(m_channel.deviceName(), textLanguage()));
        m_channel.close();
        if (answer != kAnswerRetry)
            co_return false;
    }
}

Task<void> ChargerLink::DisconnectZLT()
{
    if (!m_channel.isOpen())
        co_return;
    BusyScope busy(*this);
    const ExchangeResult logout =
        co_await exchange(LinkRequest::command(kLogoutId, kEotLogout), kExchangeAttempts, WaitKind::Full);
    if (!logout.accepted())
        co_return; // not acknowledged: still connected, the user may try again
    co_await pause(m_timing.logoutPauseMs);
    m_channel.close();
    showNotConnected();
}

Task<bool> ChargerLink::ReceiveReadOnlyInfo()
{
    if (!m_channel.isOpen())
        co_return false;
    BusyScope busy(*this);
    bool received = false;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (m_capsule.GetNextPar(hi, lo, hi, lo) && m_capsule.GetStatusOfPar(hi, lo) == 0) {
        received = co_await commandExchange(LinkRequest::get(MakeParID(hi, lo)));
        if (m_chargerSilent) {
            // Gone (switched off, the cable pulled at its end): let it go without a logout.
            showNotConnected();
            m_channel.close();
            co_return false;
        }
    }
    co_return received;
}

void ChargerLink::forgetLoginWord()
{
    WipeSecret(m_loginWord);
}

Task<bool> ChargerLink::connectCommand()
{
    co_await ConnectZLT();
    if (!m_deviceConnected)
        co_return false;
    co_await ReceiveReadOnlyInfo();
    // Only what this charger said counts: a row it did not answer holds a placeholder (or the value of
    // the charger before), which must be neither shown as its type nor judged as its firmware.
    if (identityRowReceived(kParTypeLastDigit))
        m_view.setChargerType(GetDeviceTypeText(m_capsule));
    if (identityRowReceived(kParFirmwareVersion)
        && MinVal(m_capsule.GetDataFromCapsule(0, kParFirmwareVersion), 65535) < kOldestFirmware)
        m_messages.ShowMessageByCode(kMsgOldFirmware, QString());
    co_return m_deviceConnected;
}

Task<void> ChargerLink::disconnectCommand()
{
    if (m_channel.isOpen())
        co_await DisconnectZLT();
}

void ChargerLink::exitCommand()
{
    if (m_channel.isOpen())
        m_channel.close();
    if (m_deviceConnected)
        showNotConnected();
    // An operation that waits on the line ends now, on the closed port.
    wake(Wake::Failed);
}

int ChargerLink::textLanguage() const
{
    return m_lang ? m_lang->offset() : m_messages.languageOffset();
}

QString RowName(const Capsule &capsule, int id, const Language &language)
{
    QString key = capsule.GetTextOfProperty(HiByte(id), LoByte(id));
    if (id < SectionBaseId(1))
        return key;
    return QStringLiteral("%1 (%2 %3)").arg(key, language.GetResText(1202).trimmed()).arg(SectionOfId(id));
}

QString ChargerLink::rowName(int id) const
{
    return RowName(m_capsule, id, m_lang ? *m_lang : Language());
}

Task<TransferReport> ChargerLink::SendRows(const Capsule &rows, QList<int> only)
{
    return transfer(true, &rows, nullptr, std::move(only));
}

Task<TransferReport> ChargerLink::ReceiveRowsInto(Capsule &target, QList<int> only)
{
    return transfer(false, nullptr, &target, std::move(only));
}

Task<TransferReport> ChargerLink::transfer(bool send, const Capsule *sendRows, Capsule *target, QList<int> only)
{
    startReport(send);
    if (!m_channel.isOpen()) {
        m_report.lineLost = lineLost();
        co_return m_report;
    }
    BusyScope busy(*this);
    m_receiveTarget = target;
    const auto restore = qScopeGuard([this] { m_receiveTarget = nullptr; });
    m_transferAbort = false;
    m_chargerSilent = false;
    m_silentRows = 0;
    m_cancelledByUser = false;
    co_await runTransfer(send, send ? *sendRows : *target, std::move(only));
    m_report.chargerSilent = m_chargerSilent;
    m_report.lineLost = lineLost() || m_chargerSilent;
    if (m_chargerSilent && m_channel.isOpen()) {
        // A charger that does not answer is no connection: no logout is tried, and the caller's report
        // of the transfer says what happened (no message of the port's: the port is fine).
        showNotConnected();
        m_channel.close();
    }
    co_return m_report;
}

Task<void> ChargerLink::runTransfer(bool send, const Capsule &rows, QList<int> only)
{
    const QList<TransferRow> order = transferOrder(rows, send, only);
    m_report.total = int(std::count_if(order.begin(), order.end(), [](const TransferRow &r) { return r.moves; }));
    if (send) {
        m_report.startAcknowledged = co_await downloadCommand(kSynDownloadStart);
        if (!m_report.startAcknowledged)
            co_return;
    }
    const qsizetype stopped = co_await moveRows(rows, order, send);
    if (m_transferAbort && m_channel.isOpen())
        leaveOutRest(order, stopped);
    m_report.cancelledByUser = m_cancelledByUser;
    // A charger that stopped answering takes no download end either: its tries would only cost time.
    if (send && m_channel.isOpen() && !m_chargerSilent)
        m_report.endAcknowledged = co_await downloadCommand(kEscDownloadEnd);
}

void ChargerLink::startReport(bool send)
{
    m_rowsReceived.clear();
    m_report = TransferReport{};
    m_report.send = send;
}

QList<ChargerLink::TransferRow> ChargerLink::transferOrder(const Capsule &rows, bool send, const QList<int> &only) const
{
    QList<TransferRow> order;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (rows.GetNextPar(hi, lo, hi, lo)) {
        const int id = MakeParID(hi, lo);
        if (only.isEmpty() || only.contains(id))
            order.append({id, !send || IsWritableRow(rows, id)});
    }
    return order;
}

Task<bool> ChargerLink::downloadCommand(std::uint8_t control)
{
    // A transfer's start and end have no round of their own to come back to: they get the tries of
    // every round at once.
    co_return co_await commandExchange(LinkRequest::command(kDownloadId, control));
}

Task<bool> ChargerLink::commandExchange(LinkRequest request)
{
    m_chargerSilent = false;
    // Not a byte for a few reply time-outs: a charger that says nothing to the probe either is gone;
    // one that answers it was only out of step, and the request gets its tries once more.
    for (int pass = 0; pass < 2; ++pass) {
        const quint64 bytesBefore = m_bytesIn;
        const ExchangeResult result = co_await exchange(request, commandAttempts(), WaitKind::Full, silentStopMs());
        if (result.accepted())
            co_return true;
        if (m_bytesIn != bytesBefore || !m_channel.isOpen())
            co_return false;
        const bool stillThere = co_await chargerStillAnswers();
        if (!stillThere) {
            m_chargerSilent = true;
            co_return false;
        }
    }
    co_return false;
}

Task<qsizetype> ChargerLink::moveRows(const Capsule &rows, QList<TransferRow> order, bool send)
{
    const int maximum = send ? kSendProgressMaximum : kReceiveProgressMaximum;
    int progress = 0;
    // A row that does not get through is put aside and the transfer goes on: noise that costs one row
    // its tries is gone by the time the rounds come back to it. A row the charger refused has had its
    // answer; it goes to the row-failure policy without further rounds.
    QList<int> putAside;
    qsizetype i = 0;
    for (; i < order.size() && transferGoesOn(); ++i) {
        if (order[i].moves) {
            ++progress;
            const quint64 bytesBefore = m_bytesIn;
            const ExchangeResult result = co_await exchange(rowRequest(rows, order[i].id, send));
            if (result.accepted()) {
                ++m_report.arrived;
                m_report.lastAnsweredRow = order[i].id;
                m_silentRows = 0;
            } else if (result.refused()) {
                m_report.refused << order[i].id;
                putAside << order[i].id;
            } else {
                const bool gone = co_await stoppedAnswering(bytesBefore);
                if (gone)
                    break; // this row and the rest are left out
                if (m_channel.isOpen())
                    putAside << order[i].id;
            }
        }
        emit transferProgressed(MinVal(progress, maximum), maximum);
    }
    co_await retryRows(rows, putAside, send);
    co_return i;
}

LinkRequest ChargerLink::rowRequest(const Capsule &rows, int id, bool send) const
{
    return send ? LinkRequest::set(id, rows.GetDataFromCapsule(HiByte(id), LoByte(id))) : LinkRequest::get(id);
}

Task<void> ChargerLink::retryRows(const Capsule &rows, QList<int> putAside, bool send)
{
    for (int round = 0; round < m_rowRounds && !putAside.isEmpty(); ++round) {
        QList<int> failed;
        for (int id : std::as_const(putAside)) {
            if (m_report.refused.contains(id) || !transferGoesOn()) {
                failed << id;
                continue;
            }
            const quint64 bytesBefore = m_bytesIn;
            const ExchangeResult result = co_await exchange(rowRequest(rows, id, send));
            if (result.accepted()) {
                ++m_report.arrived;
                m_report.repaired << id;
                continue;
            }
            if (result.refused() && !m_report.refused.contains(id))
                m_report.refused << id;
            else if (!result.refused() && m_channel.isOpen())
                co_await stoppedAnswering(bytesBefore);
            failed << id;
        }
        putAside = failed;
    }
    for (int id : std::as_const(putAside)) {
        // After an abort or a lost line, and after Stop, the rows still waiting are left out.
        if (!transferGoesOn()) {
            leaveOut(id);
            continue;
        }
        const bool through = co_await decideFailedRow(rows, id, send);
        if (through) {
            ++m_report.arrived;
            m_report.repaired << id;
            m_report.refused.removeAll(id);
        }
    }
}

Task<bool> ChargerLink::chargerStillAnswers()
{
    const quint64 before = m_bytesIn;
    co_await exchange(LinkRequest::get(kParTypeLastDigit), kSilenceProbeAttempts, WaitKind::Full);
    co_return m_bytesIn != before;
}

Task<bool> ChargerLink::stoppedAnswering(quint64 bytesBefore)
{
    if (m_bytesIn != bytesBefore || !m_channel.isOpen()) {
        m_silentRows = 0;
        co_return false;
    }
    // One row without a byte can be a receiver out of step that the next tries bring back; rows in a
    // row without one, and a probe that gets nothing either, are a charger that is gone.
    bool stillThere = ++m_silentRows < kSilentRowsBeforeProbe;
    if (!stillThere)
        stillThere = co_await chargerStillAnswers();
    if (stillThere) {
        if (m_bytesIn != bytesBefore)
            m_silentRows = 0;
        co_return false;
    }
    m_chargerSilent = true;
    m_transferAbort = true;
    co_return true;
}

Task<bool> ChargerLink::decideFailedRow(const Capsule &rows, int id, bool send)
{
    for (;;) {
        if (!m_channel.isOpen())
            co_return false;
        const RowFailureChoice choice = m_rowFailurePolicy
                                            ? m_rowFailurePolicy({send, id, rows.GetTextOfProperty(HiByte(id), LoByte(id))})
                                            : RowFailureChoice::Stop;
        if (choice == RowFailureChoice::Retry) {
            const ExchangeResult again = co_await exchange(rowRequest(rows, id, send));
            if (again.accepted())
                co_return true;
            continue;
        }
        leaveOut(id);
        if (choice == RowFailureChoice::Stop) {
            m_transferAbort = true;
            m_report.stoppedAtRow = true;
        }
        co_return false;
    }
}

void ChargerLink::leaveOutRest(const QList<TransferRow> &order, qsizetype from)
{
    for (qsizetype i = from; i < order.size(); ++i) {
        if (order[i].moves && !m_report.leftOut.contains(order[i].id))
            leaveOut(order[i].id);
    }
}

void ChargerLink::leaveOut(int id)
{
    m_report.leftOut << id;
}

ChargerLink::BusyScope::BusyScope(ChargerLink &link) : m_link(link)
{
    if (m_link.m_busy++ == 0)
        emit m_link.busyChanged(true);
}

ChargerLink::BusyScope::~BusyScope()
{
    if (--m_link.m_busy != 0)
        return;
    emit m_link.busyChanged(false);
    // A line that failed during the operation ends the connection once the operation is over.
    if (m_link.lineLost())
        m_link.reportLostLine();
}

} // namespace kw
