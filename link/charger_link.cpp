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
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace kw {

namespace {

const QByteArray kWakeUpText = QByteArrayLiteral("dummy\r\n");
constexpr int kWakeUpTexts = 3;
constexpr int kLeftOutListed = 12; ///< rows named in the closing message; the rest are counted

/// Runs a nested event loop until the condition holds or the monotonic deadline has passed. The
/// condition is looked at again whenever one of the signals given to wakeOn() arrives; idle, the wait
/// costs nothing.
class Wait
{
public:
    explicit Wait(int ms) : m_deadline(ms, Qt::PreciseTimer)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    }

    template <typename Sender, typename Signal>
    void wakeOn(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_loop, [this] {
            if (m_done && m_done())
                m_loop.quit();
        });
    }

    /// Returns false when the deadline passed first.
    bool until(std::function<bool()> done)
    {
        m_done = std::move(done);
        // The deadline ends the wait only once it has passed, never early.
        while (!m_done() && !m_deadline.hasExpired()) {
            m_timer.start(int(m_deadline.remainingTime()) + 1);
            m_loop.exec();
        }
        return m_done();
    }

    bool expired() const { return m_deadline.hasExpired(); }

private:
    QDeadlineTimer m_deadline;
    QEventLoop m_loop;
    QTimer m_timer;
    std::function<bool()> m_done;
};

/// Milliseconds on a monotonic clock shared by every trace line of the program run. Started once, also
/// when links on several threads trace at the same time.
qint64 traceClockMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

RowFailurePolicy RowFailureQuestion(MessageSink &messages)
{
    return [&messages](const RowFailure &row) {
        const int answer = messages.ShowMessageByCode(row.send ? kMsgPropertyNotSent : kMsgPropertyNotReceived, row.key);
        if (answer == kAnswerRetry)
            return RowFailureChoice::Retry;
        return answer == kAnswerIgnore ? RowFailureChoice::LeaveOut : RowFailureChoice::Stop;
    };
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

ChargerLink::ChargerLink(Capsule &capsule, SerialChannel &channel, MessageSink &messages, LinkView &view, QObject *parent)
    : QObject(parent), m_capsule(capsule), m_channel(channel), m_messages(messages), m_view(view),
      m_rowFailurePolicy(RowFailureQuestion(messages))
{
    connect(&m_channel, &SerialChannel::bytesReceived, this, &ChargerLink::onBytes);
    connect(&m_channel, &SerialChannel::failed, this, &ChargerLink::onFailed);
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

void ChargerLink::onBytes(const QByteArray &bytes)
{
    m_bytesIn += quint64(bytes.size());
    // Byte by byte, so that every completed frame is seen even when several arrive in one read.
    for (char byte : bytes) {
        m_assembler.AppendReceivedBytes(QByteArray(1, byte));
        if (m_assembler.FrameReceived()) {
            traceFrame('<', m_assembler.ReceivedFrame());
            emit frameCompleted();
        }
    }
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
    emit frameCompleted(); // ends any wait at once; the closed port makes it fail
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

void ChargerLink::pause(int ms)
{
    Wait wait(ms);
    wait.until([&wait] { return wait.expired(); });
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
    WaitForSent();
}

void ChargerLink::SendFrame(const LinkRequest &request)
{
    if (!m_channel.isOpen())
        return;
    BuildFrame(m_sendBuffer, request.op, request.idHigh(), request.idLow(), request.value);
    traceFrame('>', m_sendBuffer.toByteArray());
    writeSendBuffer();
}

void ChargerLink::sendText(const QByteArray &text, bool secret)
{
    if (!m_channel.isOpen())
        return;
    m_sendBuffer.setText(text);
    if (secret) {
        qCDebug(lcLink).noquote() << traceClockMs() << "ms > <login>";
    } else if (lcLink().isDebugEnabled()) {
        qCDebug(lcLink).noquote() << traceClockMs() << "ms >" << text.toHex(' ').toUpper()
                                  << QString::fromLatin1(text.trimmed());
    }
    writeSendBuffer();
    if (secret) {
        // The login word does not stay in the send buffer longer than needed.
        WipeSecret(m_sendBuffer.bytes.data(), m_sendBuffer.bytes.size());
        m_sendBuffer.count = 0;
    }
}

void ChargerLink::WaitForSent()
{
    if (!m_channel.isOpen() || m_channel.bytesToWrite() == 0)
        return;
    Wait wait(m_timing.sendTimeoutMs);
    wait.wakeOn(&m_channel, &SerialChannel::bytesWritten);
    wait.wakeOn(&m_channel, &SerialChannel::failed);
    wait.until([this] { return !m_channel.isOpen() || m_channel.bytesToWrite() == 0; });
}

bool ChargerLink::WaitForReply(const LinkRequest &request, std::int32_t *value)
{
    if (!m_channel.isOpen())
        return false;
    Wait wait(m_timing.replyTimeoutMs);
    wait.wakeOn(this, &ChargerLink::frameCompleted);
    const bool arrived = wait.until([this] { return m_assembler.FrameReceived() || !m_channel.isOpen(); });
    const bool frame = arrived && m_assembler.FrameReceived();
    const QByteArray reply = m_assembler.ReceivedFrame();
    m_assembler.lowerFrameReceived();
    if (!frame || !m_channel.isOpen() || !CheckReceivedFrame(reply))
        return false;
    const ReplyVerdict verdict = JudgeReply(reply, request.op, request.idHigh(), request.idLow());
    if (!verdict.accepted)
        return false;
    if (request.op == kOpGetProp && verdict.value) {
        if (value)
            *value = *verdict.value;
        storeReplyValue(request, *verdict.value);
    }
    return true;
}

void ChargerLink::storeReplyValue(const LinkRequest &request, std::int32_t value)
{
    (m_receiveTarget ? *m_receiveTarget : m_capsule).PutDataToCapsule(request.idHigh(), request.idLow(), value);
    m_rowsReceived.insert(request.id);
    if (request.id >= kParTypeLastDigit && request.id <= kParFirmwareVersion)
        m_identityReceived.insert(request.id);
}

void ChargerLink::sendResync(bool textFollows)
{
    if (!m_resync || !m_channel.isOpen())
        return;
    // A charger reads a login as the whole line up to CR LF: before a text the filler ends the line, so
    // that the text starts one of its own.
    const QByteArray filler = textFollows ? ResyncFiller() + "\r\n" : ResyncFiller();
    traceFrame('>', filler);
    m_assembler.discard();
    m_channel.write(filler);
    WaitForSent();
}

bool ChargerLink::exchange(const LinkRequest &request, int attempts)
{
    // A request whose Length or End byte was hit stays in the charger's buffer and swallows the repeats
    // that follow it: a repeat goes out behind the filler that empties that buffer. A clean line never
    // repeats, so it carries no filler.
    for (int attempt = 0; attempt < attempts && m_channel.isOpen(); ++attempt) {
        if (attempt > 0 || m_lastExchangeFailed)
            sendResync();
        SendFrame(request);
        if (WaitForReply(request)) {
            m_lastExchangeFailed = false;
            return true;
        }
        m_lastExchangeFailed = true;
    }
    return false;
}

bool ChargerLink::loginOnce(bool wakeUp)
{
    // A repeated login also clears what a login or get hit by noise may have left in the charger.
    if (wakeUp)
        sendResync(true);
    for (int i = 0; wakeUp && i < kWakeUpTexts; ++i) {
        sendText(kWakeUpText, false);
        pause(m_timing.wakeUpPauseMs);
    }
    // Half the gets follow the login text. When none is answered, noise may have hit the text: it goes
    // once more behind the filler (a login while logged in only starts the session afresh), and the
    // other half of the gets follow it.
    const LinkRequest typeGet = LinkRequest::get(kParTypeLastDigit);
    for (int half = 0; half < 2 && m_channel.isOpen(); ++half) {
        if (half > 0)
            sendResync(true);
        QByteArray loginText = m_loginWord + "\r\n";
        sendText(loginText, true);
        WipeSecret(loginText);
        m_loginSent = true;
        m_lastExchangeFailed = false;
        if (exchange(typeGet, half == 0 ? kLoginAttempts / 2 : kLoginAttempts - kLoginAttempts / 2))
            return true;
    }
    return false;
}

bool ChargerLink::ConnectZLT()
{
    BusyScope busy(*this);
    m_loginSent = false;
    m_identityReceived.clear();
    for (bool again = false;; again = true) {
        if (!openPort())
            return false;
        // A login text hit by noise goes unanswered like a wrong word: it is tried again before asking.
        for (int login = 0; login < m_logins; ++login) {
            if (login > 0)
                emit loginRepeated();
            if (loginOnce(again || login > 0 || m_wakeFirst)) {
                m_deviceConnected = true;
                m_view.setConnectedState(true);
                return true;
            }
            if (m_portFailure != 0 || !m_channel.isOpen())
                break;
        }
        if (m_portFailure != 0)
            return false; // the line failed: reported once the connect is over
        const int answer =
            m_messages.ShowMessageByCode(kMsgConnectFailed, NoAnswerText(m_channel.deviceName(), textLanguage()));
        m_channel.close();
        if (answer != kAnswerRetry)
            return false;
    }
}

void ChargerLink::DisconnectZLT()
{
    if (!m_channel.isOpen())
        return;
    BusyScope busy(*this);
    if (!exchange(LinkRequest::command(kLogoutId, kEotLogout)))
        return; // not acknowledged: still connected, the user may try again
    pause(m_timing.logoutPauseMs);
    m_channel.close();
    showNotConnected();
}

bool ChargerLink::ReceiveReadOnlyInfo()
{
    if (!m_channel.isOpen())
        return false;
    BusyScope busy(*this);
    bool received = false;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (m_capsule.GetNextPar(hi, lo, hi, lo) && m_capsule.GetStatusOfPar(hi, lo) == 0)
        received = exchange(LinkRequest::get(MakeParID(hi, lo)), commandAttempts());
    return received;
}

void ChargerLink::forgetLoginWord()
{
    WipeSecret(m_loginWord);
}

bool ChargerLink::connectCommand()
{
    ConnectZLT();
    ReceiveReadOnlyInfo();
    // Only what this charger said counts: a row it did not answer holds a placeholder (or the value of
    // the charger before), which must be neither shown as its type nor judged as its firmware.
    if (identityRowReceived(kParTypeLastDigit))
        m_view.setChargerType(GetDeviceTypeText(m_capsule));
    if (identityRowReceived(kParFirmwareVersion)
        && MinVal(m_capsule.GetDataFromCapsule(0, kParFirmwareVersion), 65535) < kOldestFirmware)
        m_messages.ShowMessageByCode(kMsgOldFirmware, QString());
    return m_deviceConnected;
}

void ChargerLink::disconnectCommand()
{
    if (m_channel.isOpen())
        DisconnectZLT();
}

void ChargerLink::exitCommand()
{
    if (m_channel.isOpen())
        m_channel.close();
    if (m_deviceConnected)
        showNotConnected();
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

void ChargerLink::SendReceiveProfile(bool send)
{
    if (!send) {
        transfer(false, nullptr, nullptr, false);
        return;
    }
    // A send sends the profile as it stood when it started, whatever is edited meanwhile.
    const Capsule snapshot = m_capsule;
    transfer(true, &snapshot, nullptr, false);
}

void ChargerLink::ReceiveProfileInto(Capsule &target)
{
    transfer(false, nullptr, &target, false);
}

const TransferReport &ChargerLink::SendRows(const Capsule &rows, const QList<int> &only)
{
    transfer(true, &rows, nullptr, true, only);
    return m_report;
}

const TransferReport &ChargerLink::ReceiveRowsInto(Capsule &target, const QList<int> &only)
{
    transfer(false, nullptr, &target, true, only);
    return m_report;
}

void ChargerLink::transfer(bool send, const Capsule *sendRows, Capsule *target, bool quiet, const QList<int> &only)
{
    startReport(send);
    if (!m_channel.isOpen()) {
        m_report.lineLost = lineLost();
        return;
    }
    BusyScope busy(*this);
    m_receiveTarget = target;
    m_quiet = quiet;
    const auto restore = qScopeGuard([this] {
        m_receiveTarget = nullptr;
        m_quiet = false;
    });
    m_transferAbort = false;
    m_chargerSilent = false;
    m_silentRows = 0;
    m_cancelledByUser = false;
    const Capsule &rows = send ? *sendRows : target ? *target : m_capsule;
    const QList<TransferRow> order = transferOrder(rows, send, only);
    m_report.total = int(std::count_if(order.begin(), order.end(), [](const TransferRow &r) { return r.moves; }));
    if (!quiet)
        m_view.transferStarted(send, send ? kSendProgressMaximum : kReceiveProgressMaximum);

    if (send && !(m_report.startAcknowledged = downloadCommand(kSynDownloadStart))) {
        if (m_channel.isOpen() && !quiet)
            m_messages.ShowMessageByCode(kMsgSendNeedsRestart, QString());
    } else {
        const qsizetype stopped = moveRows(rows, order, send);
        if (m_transferAbort && m_channel.isOpen())
            leaveOutRest(order, stopped);
        m_report.cancelledByUser = m_cancelledByUser;
        // A charger that stopped answering takes no download end either: its tries would only cost time.
        if (send && m_channel.isOpen() && !m_chargerSilent) {
            m_report.endAcknowledged = downloadCommand(kEscDownloadEnd);
            if (!m_report.endAcknowledged && m_channel.isOpen() && !quiet)
                m_messages.ShowMessageByCode(kMsgRestartToActivate, QString());
        }
    }
    if (!quiet)
        m_view.transferFinished();
    m_report.lineLost = lineLost() || m_chargerSilent;
    // A line that is gone (device removed) ends the connection; that is reported when the scope ends.
    if (!m_report.lineLost && !quiet)
        reportLeftOut(send);
}

void ChargerLink::startReport(bool send)
{
    m_leftOut.clear();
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
            order.append({id, !send || rows.GetStatusOfPar(hi, lo) == -1});
    }
    return order;
}

bool ChargerLink::downloadCommand(std::uint8_t control)
{
    // A transfer's start and end have no round of their own to come back to: they get the tries of
    // every round at once.
    return exchange(LinkRequest::command(kDownloadId, control), commandAttempts());
}

qsizetype ChargerLink::moveRows(const Capsule &rows, const QList<TransferRow> &order, bool send)
{
    const int maximum = send ? kSendProgressMaximum : kReceiveProgressMaximum;
    int progress = 0;
    // A row that does not get through is put aside and the transfer goes on: noise that costs one row
    // its tries is gone by the time the rounds come back to it.
    QList<int> putAside;
    qsizetype i = 0;
    for (; i < order.size() && !m_transferAbort && m_channel.isOpen(); ++i) {
        if (order[i].moves) {
            ++progress;
            const quint64 bytesBefore = m_bytesIn;
            if (exchange(rowRequest(rows, order[i].id, send))) {
                ++m_report.arrived;
                m_silentRows = 0;
            } else if (stoppedAnswering(bytesBefore))
                break; // this row and the rest are left out
            else if (m_channel.isOpen())
                putAside << order[i].id;
        }
        if (!m_quiet)
            m_view.transferProgress(MinVal(progress, maximum));
        emit transferProgressed(MinVal(progress, maximum), maximum);
    }
    retryRows(rows, putAside, send);
    return i;
}

LinkRequest ChargerLink::rowRequest(const Capsule &rows, int id, bool send) const
{
    return send ? LinkRequest::set(id, rows.GetDataFromCapsule(HiByte(id), LoByte(id))) : LinkRequest::get(id);
}

void ChargerLink::retryRows(const Capsule &rows, QList<int> putAside, bool send)
{
    for (int round = 0; round < m_rowRounds && !putAside.isEmpty(); ++round) {
        QList<int> failed;
        for (int id : std::as_const(putAside)) {
            const quint64 bytesBefore = m_bytesIn;
            if (!m_transferAbort && m_channel.isOpen() && exchange(rowRequest(rows, id, send))) {
                ++m_report.arrived;
                m_report.repaired << id;
            } else {
                if (!m_transferAbort && m_channel.isOpen())
                    stoppedAnswering(bytesBefore);
                failed << id;
            }
        }
        putAside = failed;
    }
    for (qsizetype k = 0; k < putAside.size(); ++k) {
        // After an abort or a lost line, and after Stop, the rows still waiting are left out.
        if (m_transferAbort || !m_channel.isOpen()) {
            leaveOut(putAside[k]);
            continue;
        }
        if (decideFailedRow(rows, putAside[k], send)) {
            ++m_report.arrived;
            m_report.repaired << putAside[k];
        }
    }
}

bool ChargerLink::chargerStillAnswers()
{
    const quint64 before = m_bytesIn;
    exchange(LinkRequest::get(kParTypeLastDigit), kSilenceProbeAttempts);
    return m_bytesIn != before;
}

bool ChargerLink::stoppedAnswering(quint64 bytesBefore)
{
    if (m_bytesIn != bytesBefore || !m_channel.isOpen()) {
        m_silentRows = 0;
        return false;
    }
    // One row without a byte can be a receiver out of step that the next tries bring back; rows in a
    // row without one, and a probe that gets nothing either, are a charger that is gone.
    if (++m_silentRows < kSilentRowsBeforeProbe || chargerStillAnswers()) {
        if (m_bytesIn != bytesBefore)
            m_silentRows = 0;
        return false;
    }
    m_chargerSilent = true;
    m_transferAbort = true;
    return true;
}

bool ChargerLink::decideFailedRow(const Capsule &rows, int id, bool send)
{
    for (;;) {
        if (!m_channel.isOpen())
            return false;
        const RowFailureChoice choice = m_rowFailurePolicy
                                            ? m_rowFailurePolicy({send, id, rows.GetTextOfProperty(HiByte(id), LoByte(id))})
                                            : RowFailureChoice::Stop;
        if (choice == RowFailureChoice::Retry) {
            if (exchange(rowRequest(rows, id, send)))
                return true;
            continue;
        }
        leaveOut(id);
        if (choice == RowFailureChoice::Stop) {
            m_transferAbort = true;
            m_report.stoppedAtRow = true;
        }
        return false;
    }
}

void ChargerLink::leaveOutRest(const QList<TransferRow> &order, qsizetype from)
{
    for (qsizetype i = from; i < order.size(); ++i) {
        if (order[i].moves)
            leaveOut(order[i].id);
    }
}

void ChargerLink::leaveOut(int id)
{
    m_leftOut << rowName(id);
    m_report.leftOut << id;
}

void ChargerLink::reportLeftOut(bool send)
{
    if (m_leftOut.isEmpty())
        return;
    if (m_leftOutReporter) {
        m_leftOutReporter(m_report);
        return;
    }
    QStringList listed = m_leftOut.mid(0, kLeftOutListed);
    if (m_leftOut.size() > kLeftOutListed)
        listed << QStringLiteral("(+%1)").arg(m_leftOut.size() - kLeftOutListed);
    m_messages.ShowMessageByCode(send ? kMsgRowsNotSent : kMsgRowsNotReceived, listed.join(QStringLiteral(", ")));
}

} // namespace kw
