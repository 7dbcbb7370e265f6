#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace kw {

/// Operation codes of a frame.
enum FrameOp : std::uint8_t {
    kOpSetProp = 65,   ///< 'A', tool: write the value bytes to the property
    kOpGetProp = 66,   ///< 'B', tool: read the property
    kOpSendProp = 67,  ///< 'C', charger: the value of a property (answer to a get)
    kOpErrorOnSet = 68, ///< 'D', charger: a set was refused
    kOpOkSet = 69,     ///< 'E', charger: a set was accepted; first value byte is the acknowledgement
};

inline constexpr std::uint8_t kFrameStart = 2;   ///< STX
inline constexpr std::uint8_t kFrameEnd = 3;     ///< ETX
inline constexpr int kFrameOverhead = 8;         ///< bytes of a frame without value bytes
inline constexpr int kMaxValueBytes = 17;
inline constexpr int kMaxFrameBytes = kFrameOverhead + kMaxValueBytes; ///< 25
inline constexpr std::uint8_t kAck = 6;

/// Command identifiers (no capsule rows) and their control characters, all sent with kOpSetProp.
inline constexpr int kFirstCommandId = 0xF000;
inline constexpr int kDownloadId = 0xF000;
inline constexpr int kLogoutId = 0xF001;
inline constexpr std::uint8_t kSynDownloadStart = 22;
inline constexpr std::uint8_t kEscDownloadEnd = 27;
inline constexpr std::uint8_t kEotLogout = 4;

/// The bytes to send: a frame made by BuildFrame, or a plain text (wake-up, login) with its count.
struct SendBuffer
{
    std::array<std::uint8_t, kMaxFrameBytes> bytes{};
    std::uint8_t count = 0; ///< only bytes[0 .. count) are sent

    QByteArray toByteArray() const { return QByteArray(reinterpret_cast<const char *>(bytes.data()), count); }
    /// Puts a plain text (at most 25 bytes) into the buffer.
    void setText(const QByteArray &text);
};

/// Filler bytes of a resync: neither a Start byte nor an End byte, nor a line end of a text.
inline constexpr std::uint8_t kResyncFillerByte = 0xFF;
/// How many filler bytes go before the End byte of a resync. An assembler that holds the remains of a
/// request (at most a 10-byte request with a few bytes of noise, 0 to 23 bytes) then holds 26 to 49:
/// past the discard limit of 25, so the End byte throws it all away, and short of the 50 at which it
/// starts again by itself, which would leave the End byte as the start of a broken frame. Remains of 24
/// bytes or more come back in step one try later.
inline constexpr int kResyncFillerBytes = kMaxFrameBytes + 1;

/// What goes out before a request is repeated: filler bytes and one End byte, which bring a receiver
/// that still holds part of an earlier request (its Length or End byte was hit) back to an empty
/// buffer, so that it hears the repeat instead of adding it to the remains. 27 bytes, 14 ms at 19200 baud.
QByteArray ResyncFiller();

/// Writes one frame into buffer; a value text longer than 17 bytes is cut to its first 17.
void BuildFrame(SendBuffer &buffer, std::uint8_t op, std::uint8_t idHigh, std::uint8_t idLow, const QByteArray &valueText);
/// The checksum of positions 0 .. 4+n of buffer: the plain sum of the bytes, as (high, low).
std::pair<std::uint8_t, std::uint8_t> CalcFrameCRC(const SendBuffer &buffer, int n);
/// Whether the two bytes before a frame's End byte hold the plain sum of the bytes in front of them
/// (the one checksum test, for the tool's replies and the simulated charger's requests alike).
bool FrameChecksumMatches(const QByteArray &frame);

/// Two value bytes, high first, for a property value; above 65535 gives FF FF, negative 00 00.
QByteArray EncodeValue(std::int32_t value);
/// The value of a get reply: one value byte alone, otherwise first * 256 + second.
std::int32_t DecodeValue(const QByteArray &valueBytes);

/// Cuts the received byte stream into frames (by the End byte with a matching Length).
class FrameAssembler
{
public:
    /// One step for each received chunk; bytes are taken in order.
    void AppendReceivedBytes(const QByteArray &chunk);

    const QByteArray &ReceiveBuffer() const { return m_buffer; }
    bool RxOverflow() const { return m_overflow; }
    const QByteArray &ReceivedFrame() const { return m_frame; }
    bool FrameReceived() const { return m_frameReceived; }
    /// WaitForReply lowers the flag once it has judged the frame.
    void lowerFrameReceived() { m_frameReceived = false; }
    /// Forgets everything received so far (buffer, overflow state, an unjudged frame), so that the
    /// next reply is cut from a clean start rather than behind a stray or half-lost frame.
    void discard();

private:
    void appendByte(char byte);

    QByteArray m_buffer;
    bool m_overflow = false;
    QByteArray m_frame;
    bool m_frameReceived = false;
};

/// Length and checksum test of a frame; needs at least one value byte (9 bytes).
bool CheckReceivedFrame(const QByteArray &frame);

/// Index 5: the value bytes (Length - 8 of them); any other index: the byte at that position (0 if absent).
QByteArray GetFrameValueBytes(const QByteArray &frame);
std::uint8_t GetFrameField(const QByteArray &frame, int index);

/// Whether a checked reply answers the request (op, idHigh, idLow); for a get, the decoded value.
struct ReplyVerdict
{
    bool accepted = false;
    bool refused = false; ///< a set the charger answered with kOpErrorOnSet: its answer, not noise
    std::optional<std::int32_t> value; ///< set for an accepted get reply
};
ReplyVerdict JudgeReply(const QByteArray &reply, std::uint8_t requestOp, std::uint8_t idHigh, std::uint8_t idLow);

} // namespace kw
