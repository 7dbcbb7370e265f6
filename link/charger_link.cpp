#include "charger_link.h"

#include "capsule.h"
#include "identity_texts.h"
#include "login_word.h"
#include "messages.h"
#include "serial_channel.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace kw {

namespace {

const QByteArray kWakeUpText = QByteArrayLiteral("dummy\r\n");
constexpr int kTypeDigitId = kParTypeLastDigit;
constexpr int kLeftOutListed = 12; ///< rows named in the closing message; the rest are counted

/// Runs a nested event loop until quit() or the deadline; idle costs nothing.
class Wait
{
public:
    explicit Wait(int ms) : m_deadline(ms, Qt::PreciseTimer) {}

    /// Returns false when the deadline passed first.
    template <typename Sender, typename Signal>
    bool until(Sender *sender, Signal signal, const std::function<bool()> &done)
    {
        if (done())
            return true;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(sender, signal, &loop, [&] {
            if (done())
                loop.quit();
        });
        // The deadline ends the wait only once it has passed, never early.
        timer.start(int(m_deadline.remainingTime()) + 1);
        while (!done() && !m_deadline.hasExpired()) {
            loop.exec();
            if (!done() && !m_deadline.hasExpired())
                timer.start(int(m_deadline.remainingTime()) + 1);
        }
        return done();
    }

    bool expired() const { return m_deadline.hasExpired(); }

private:
    QDeadlineTimer m_deadline;
};

} // namespace

class ChargerLink::BusyScope
{
public:
    explicit BusyScope(ChargerLink &link) : m_link(link)
    {
        if (m_link.m_busy++ == 0)
            emit m_link.busyChanged(true);
    }
    ~BusyScope()
    {
        if (--m_link.m_busy != 0)
            return;
        emit m_link.busyChanged(false);
        // A line that failed during the operation ends the connection once the operation is over.
        if (m_link.lineLost())
            m_link.reportLostLine();
    }

private:
    ChargerLink &m_link;
};

ChargerLink::ChargerLink(Capsule &capsule, SerialChannel &channel, MessageSink &messages, LinkView &view, QObject *parent)
    : QObject(parent), m_capsule(capsule), m_channel(channel), m_messages(messages), m_view(view)
{
    connect(&m_channel, &SerialChannel::bytesReceived, this, &ChargerLink::onBytes);
    connect(&m_channel, &SerialChannel::failed, this, &ChargerLink::onFailed);
}

bool ChargerLink::isOpen() const
{
    return m_channel.isOpen();
}

void ChargerLink::onBytes(const QByteArray &bytes)
{
    // Byte by byte, so that every completed frame is seen even when several arrive in one read.
    for (char byte : bytes) {
        m_assembler.AppendReceivedBytes(QByteArray(1, byte));
        if (m_assembler.FrameReceived())
            emit frameCompleted();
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
    const int code = m_portFailure != 0 ? m_portFailure : int(kMsgFirstPortError);
    const QString detail = portFailureDetail();
    m_portFailure = 0;
    m_portFailureDetail.clear();
    m_channel.close();
    showNotConnected();
    m_messages.ShowMessageByCode(code, QString(), detail);
}

bool ChargerLink::openPort()
{
    if (m_channel.isOpen())
        return true;
    m_portFailure = 0;
    const SerialChannel::Result result = m_channel.open();
    if (result.errorCode != 0) {
        m_messages.ShowMessageByCode(result.errorCode, QString(), result.detail); // the detail names the device
        return false;
    }
    return true;
}

void ChargerLink::pause(int ms)
{
    Wait wait(ms);
    wait.until(this, &ChargerLink::frameCompleted, [&wait] { return wait.expired(); });
}

void ChargerLink::SendFrame()
{
    if (!m_channel.isOpen())
        return;
    // Whatever the assembler holds now (a stray byte, the remains of a frame that lost a byte, a late
    // reply) would only keep the answer to this request from being seen: every request, and every
    // repeat of one, starts from a clean buffer, so one bad byte costs one try.
    m_assembler.discard();
    QByteArray bytes = m_sendBuffer.toByteArray();
    m_channel.write(bytes);
    WipeSecret(bytes); // it may be the login text
    WaitForSent();
}

void ChargerLink::WaitForSent()
{
    if (!m_channel.isOpen() || m_channel.bytesToWrite() == 0)
        return;
    // The channel reports no "all written" event of its own: look again every millisecond until the
    // output is gone or the time-out passed.
    QDeadlineTimer deadline(kSendTimeoutMs, Qt::PreciseTimer);
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!m_channel.isOpen() || m_channel.bytesToWrite() == 0 || deadline.hasExpired())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

bool ChargerLink::WaitForReply(std::uint8_t op, std::uint8_t idHigh, std::uint8_t idLow, std::int32_t *value)
{
    if (!m_channel.isOpen())
        return false;
    Wait wait(m_replyTimeoutMs);
    const bool arrived = wait.until(this, &ChargerLink::frameCompleted,
                                    [this] { return m_assembler.FrameReceived() || !m_channel.isOpen(); });
    const bool frame = arrived && m_assembler.FrameReceived();
    const QByteArray reply = m_assembler.ReceivedFrame();
    m_assembler.lowerFrameReceived();
    if (!frame || !m_channel.isOpen() || !CheckReceivedFrame(reply))
        return false;
    const ReplyVerdict verdict = JudgeReply(reply, op, idHigh, idLow);
    if (!verdict.accepted)
        return false;
    if (op == kOpGetProp && verdict.value) {
        if (value)
            *value = *verdict.value;
        m_capsule.PutDataToCapsule(idHigh, idLow, *verdict.value);
        const int id = MakeParID(idHigh, idLow);
        m_rowsReceived.insert(id);
        if (id >= kParTypeLastDigit && id <= kParFirmwareVersion)
            m_identityReceived.insert(id);
    }
    return true;
}

bool ChargerLink::exchange(std::uint8_t op, std::uint8_t idHigh, std::uint8_t idLow)
{
    for (int attempt = 0; attempt < kExchangeAttempts && m_channel.isOpen(); ++attempt) {
        SendFrame();
        if (WaitForReply(op, idHigh, idLow))
            return true;
    }
    return false;
}

bool ChargerLink::ConnectZLT()
{
    BusyScope busy(*this);
    m_loginSent = false;
    m_identityReceived.clear();
    bool wake = false;
    for (;;) {
        if (!openPort())
            return false;
        if (wake) {
            for (int i = 0; i < 3; ++i) {
                m_sendBuffer.setText(kWakeUpText);
                SendFrame();
                pause(kWakeUpPauseMs);
            }
        }
        QByteArray loginText = m_loginWord + "\r\n";
        m_sendBuffer.setText(loginText);
        WipeSecret(loginText);
        SendFrame();
        m_loginSent = true;
        // The login word does not stay in the send buffer longer than needed.
        WipeSecret(m_sendBuffer.bytes.data(), m_sendBuffer.bytes.size());
        m_sendBuffer.count = 0;

        BuildFrame(m_sendBuffer, kOpGetProp, 0, kTypeDigitId, QByteArray());
        bool answered = false;
        for (int attempt = 0; attempt < kLoginAttempts && !answered && m_channel.isOpen(); ++attempt) {
            SendFrame();
            answered = WaitForReply(kOpGetProp, 0, kTypeDigitId);
        }
        if (answered) {
            m_deviceConnected = true;
            m_view.setConnectedState(true);
            return true;
        }
        if (m_portFailure != 0)
            return false; // the line failed: reported once the connect is over
        const int answer = m_messages.ShowMessageByCode(kMsgConnectFailed, QString());
        m_channel.close();
        if (answer != kAnswerRetry)
            return false;
        wake = true;
    }
}

void ChargerLink::DisconnectZLT()
{
    if (!m_channel.isOpen())
        return;
    BusyScope busy(*this);
    BuildFrame(m_sendBuffer, kOpSetProp, HiByte(kLogoutId), LoByte(kLogoutId), QByteArray(1, char(kEotLogout)));
    if (!exchange(kOpSetProp, HiByte(kLogoutId), LoByte(kLogoutId)))
        return; // not acknowledged: still connected, the user may try again
    pause(kLogoutPauseMs);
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
    while (m_capsule.GetNextPar(hi, lo, hi, lo) && m_capsule.GetStatusOfPar(hi, lo) == 0) {
        received = false;
        BuildFrame(m_sendBuffer, kOpGetProp, hi, lo, QByteArray());
        received = exchange(kOpGetProp, hi, lo);
    }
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

QString ChargerLink::portFailureDetail() const
{
    // A channel's failure text names its device already; say it once.
    return m_portFailureDetail.isEmpty() ? m_channel.deviceName() : m_portFailureDetail;
}

QString ChargerLink::rowName(std::uint8_t hi, std::uint8_t lo) const
{
    const int id = MakeParID(hi, lo);
    QString key = m_capsule.GetTextOfProperty(hi, lo);
    if (id < SectionBaseId(1))
        return key;
    const QString section = (m_lang ? *m_lang : Language()).GetResText(1202).trimmed();
    return QStringLiteral("%1 (%2 %3)").arg(key, section).arg((id - SectionBaseId(1)) / 50 + 1);
}

void ChargerLink::SendReceiveProfile(bool send)
{
    m_leftOut.clear();
    m_rowsReceived.clear();
    m_report = TransferReport{};
    m_report.send = send;
    if (!m_channel.isOpen())
        return;
    BusyScope busy(*this);
    m_transferAbort = false;
    m_cancelledByUser = false;
    int progress = 0;
    // A send sends the profile as it stood when it started, whatever is edited meanwhile.
    const Capsule source = send ? m_capsule : Capsule();
    const Capsule &rows = send ? source : m_capsule;
    auto moves = [&rows, send](std::uint8_t hi, std::uint8_t lo) { return !send || rows.GetStatusOfPar(hi, lo) == -1; };
    {
        std::uint8_t hi = 0;
        std::uint8_t lo = 0;
        while (rows.GetNextPar(hi, lo, hi, lo))
            m_report.total += moves(hi, lo) ? 1 : 0;
    }
    const int maximum = send ? kSendProgressMaximum : kReceiveProgressMaximum;
    m_view.transferStarted(send, maximum);

    auto command = [this](std::uint8_t character) {
        BuildFrame(m_sendBuffer, kOpSetProp, HiByte(kDownloadId), LoByte(kDownloadId), QByteArray(1, char(character)));
        return exchange(kOpSetProp, HiByte(kDownloadId), LoByte(kDownloadId));
    };

    bool started = true;
    if (send && !command(kSynDownloadStart)) {
        started = false;
        if (m_channel.isOpen())
            m_messages.ShowMessageByCode(kMsgSendNeedsRestart, QString());
    }

    if (started) {
        auto leaveOut = [this](std::uint8_t hi, std::uint8_t lo) {
            m_leftOut << rowName(hi, lo);
            m_report.leftOut << MakeParID(hi, lo);
        };
        std::uint8_t hi = 0;
        std::uint8_t lo = 0;
        bool more = rows.GetNextPar(hi, lo, hi, lo);
        for (; more && !m_transferAbort && m_channel.isOpen(); more = rows.GetNextPar(hi, lo, hi, lo)) {
            if (moves(hi, lo)) {
                ++progress;
                if (send)
                    BuildFrame(m_sendBuffer, kOpSetProp, hi, lo, EncodeValue(rows.GetDataFromCapsule(hi, lo)));
                else
                    BuildFrame(m_sendBuffer, kOpGetProp, hi, lo, QByteArray());
                const std::uint8_t op = send ? kOpSetProp : kOpGetProp;
                bool arrived = false;
                while (!(arrived = exchange(op, hi, lo)) && m_channel.isOpen()) {
                    const int answer = m_messages.ShowMessageByCode(send ? kMsgPropertyNotSent : kMsgPropertyNotReceived,
                                                                    rows.GetTextOfProperty(hi, lo));
                    if (answer == kAnswerRetry)
                        continue;
                    leaveOut(hi, lo);
                    if (answer == kAnswerAbort)
                        m_transferAbort = true;
                    break;
                }
                if (arrived)
                    ++m_report.arrived;
            }
            m_view.transferProgress(MinVal(progress, maximum));
        }
        // After an abort, every row not yet handled is left out too.
        if (m_transferAbort && m_channel.isOpen()) {
            for (; more; more = rows.GetNextPar(hi, lo, hi, lo)) {
                if (moves(hi, lo))
                    leaveOut(hi, lo);
            }
        }
        m_report.cancelledByUser = m_cancelledByUser;
        if (send && m_channel.isOpen() && !command(kEscDownloadEnd) && m_channel.isOpen())
            m_messages.ShowMessageByCode(kMsgRestartToActivate, QString());
    }
    m_view.transferFinished();

    // A line that is gone (device removed) ends the connection; that is reported when the scope ends.
    if (lineLost())
        return;
    if (m_leftOut.isEmpty())
        return;
    if (m_leftOutReporter) {
        m_leftOutReporter(m_report);
    } else {
        QStringList listed = m_leftOut.mid(0, kLeftOutListed);
        if (m_leftOut.size() > kLeftOutListed)
            listed << QStringLiteral("(+%1)").arg(m_leftOut.size() - kLeftOutListed);
        m_messages.ShowMessageByCode(send ? kMsgRowsNotSent : kMsgRowsNotReceived, listed.join(QStringLiteral(", ")));
    }
}

} // namespace kw
