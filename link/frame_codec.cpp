/*
 * Builds the frames and plain texts that go to the charger, cuts the received byte stream into
 * frames and judges the replies. BuildFrame lays out Start, operation, two id bytes, Length, value
 * bytes, a two-byte sum and End. Received bytes collect in FrameAssembler until an End byte falls
 * where Length puts the end of the frame; the checksum is not looked at there. CheckReceivedFrame
 * tests it, and JudgeReply, which compares only operation, id and value bytes, counts on that test
 * having passed.
 */
#include "frame_codec.h"

#include "value_helpers.h"

#include <algorithm>

namespace kw {

QByteArray ResyncFiller()
{
    return QByteArray(kResyncFillerBytes, char(kResyncFillerByte)) + char(kFrameEnd);
}

void SendBuffer::setText(const QByteArray &text)
{
    // A longer text is cut to 25 bytes without notice; bytes behind count keep their earlier
    // content.
    count = std::uint8_t(std::min<qsizetype>(text.size(), kMaxFrameBytes));
    std::copy_n(text.constData(), count, reinterpret_cast<char *>(bytes.data()));
}

namespace {

int plainSum(const std::uint8_t *bytes, qsizetype count)
{
    int sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

} // namespace

std::pair<std::uint8_t, std::uint8_t> CalcFrameCRC(const SendBuffer &buffer, int n)
{
    const int sum = plainSum(buffer.bytes.data(), 5 + n);
    return {HiByte(sum), LoByte(sum)};
}

bool FrameChecksumMatches(const QByteArray &frame)
{
    if (frame.size() < kFrameOverhead)
        return false;
    // The last three bytes (sum high, sum low, End) stay out of the sum: 2, 66, 0, 1, 9, 0, 0, 78,
    // 3 adds up to 78, which matches 0 * 256 + 78.
    const int sum = plainSum(reinterpret_cast<const std::uint8_t *>(frame.constData()), frame.size() - 3);
    return sum == std::uint8_t(frame[frame.size() - 3]) * 256 + std::uint8_t(frame[frame.size() - 2]);
}

void BuildFrame(SendBuffer &buffer, std::uint8_t op, std::uint8_t idHigh, std::uint8_t idLow, const QByteArray &valueText)
{
    // With at most 17 value bytes the End byte lands at index 24 at the latest, the last one in
    // the buffer.
    const int n = int(std::min<qsizetype>(valueText.size(), kMaxValueBytes));
    buffer.bytes[0] = kFrameStart;
    buffer.bytes[1] = op;
    buffer.bytes[2] = idHigh;
    buffer.bytes[3] = idLow;
    buffer.count = std::uint8_t(n + kFrameOverhead);
    buffer.bytes[4] = buffer.count;
    for (int i = 0; i < n; ++i)
        buffer.bytes[5 + i] = std::uint8_t(valueText[i]);
    // The sum covers Length and the value bytes, so it can only be taken once both are in place.
    const auto [crcHigh, crcLow] = CalcFrameCRC(buffer, n);
    buffer.bytes[5 + n] = crcHigh;
    buffer.bytes[6 + n] = crcLow;
    buffer.bytes[7 + n] = kFrameEnd;
}

QByteArray EncodeValue(std::int32_t value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    bytes[0] = char(HiByte(value));
    bytes[1] = char(LoByte(value));
    return bytes;
}

std::int32_t DecodeValue(const QByteArray &valueBytes)
{
    if (valueBytes.isEmpty())
        return 0;
    const auto first = std::uint8_t(valueBytes[0]);
    if (valueBytes.size() == 1)
        return first;
    return MakeParID(first, std::uint8_t(valueBytes[1]));
}

void FrameAssembler::AppendReceivedBytes(const QByteArray &chunk)
{
    for (char byte : chunk)
        appendByte(byte);
}

void FrameAssembler::discard()
{
    m_buffer.clear();
    m_overflow = false;
    m_frame.clear();
    m_frameReceived = false;
}

void FrameAssembler::appendByte(char byte)
{
    m_buffer.append(byte);
    const auto size = m_buffer.size();
    if (size > kMaxFrameBytes) {
        // Bytes in front of a frame keep its Length from matching: throw them away at the next End
        // byte, or at twice a frame's length.
        if (!m_overflow) {
            // The 26th byte only raises the flag, even if it is an End byte; the buffer is emptied
            // by a later one.
            m_overflow = true;
        } else if (std::uint8_t(m_buffer.back()) == kFrameEnd || size >= 2 * kMaxFrameBytes) {
            m_buffer.clear();
            m_overflow = false;
        }
        return;
    }
    // A 3 among the value bytes does not end a frame: in a 10-byte frame it arrives at size 6 or
    // 7, which differs from Length.
    if (size > 5 && std::uint8_t(m_buffer.back()) == kFrameEnd && std::uint8_t(m_buffer[4]) == size) {
        // A second frame in the same chunk replaces one that has not been judged yet.
        m_frame = m_buffer;
        m_frameReceived = true;
        m_overflow = false;
        m_buffer.clear();
    }
}

bool CheckReceivedFrame(const QByteArray &frame)
{
    if (frame.size() < kFrameOverhead + 1)
        return false;
    return std::uint8_t(frame[4]) == frame.size() && FrameChecksumMatches(frame);
}

QByteArray GetFrameValueBytes(const QByteArray &frame)
{
    if (frame.size() < 5)
        return {};
    // The count comes from Length, not from the frame's size; a Length of 8 or less gives no value
    // bytes.
    const int n = std::uint8_t(frame[4]) - kFrameOverhead;
    if (n <= 0)
        return {};
    return frame.mid(5, n);
}

std::uint8_t GetFrameField(const QByteArray &frame, int index)
{
    return index >= 0 && index < frame.size() ? std::uint8_t(frame[index]) : 0;
}

ReplyVerdict JudgeReply(const QByteArray &reply, std::uint8_t requestOp, std::uint8_t idHigh, std::uint8_t idLow)
{
    ReplyVerdict verdict;
    // A reply for another id leaves the verdict neither accepted nor refused.
    if (GetFrameField(reply, 2) != idHigh || GetFrameField(reply, 3) != idLow)
        return verdict;
    const std::uint8_t op = GetFrameField(reply, 1);
    const QByteArray values = GetFrameValueBytes(reply);
    if (values.isEmpty())
        return verdict;
    if (requestOp == kOpSetProp && op == kOpOkSet) {
        // Below 0xF000 the id is a property and only kAck counts; from there on it is a command,
        // acknowledged by one of the control characters.
        const auto ack = std::uint8_t(values[0]);
        if (MakeParID(idHigh, idLow) < kFirstCommandId)
            verdict.accepted = ack == kAck;
        else
            verdict.accepted = ack == kEotLogout || ack == kSynDownloadStart || ack == kEscDownloadEnd;
    } else if (requestOp == kOpSetProp && op == kOpErrorOnSet) {
        verdict.refused = true;
    } else if (requestOp == kOpGetProp && op == kOpSendProp) {
        verdict.accepted = true;
        verdict.value = DecodeValue(values);
    }
    return verdict;
}

} // namespace kw
