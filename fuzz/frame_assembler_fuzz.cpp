// libFuzzer target: any byte stream through the frame assembler, then a valid frame. Every frame it
// hands over ends in the End byte with a matching Length and its buffer never grows past two frames;
// once the noise has been thrown away, the valid frame is handed over exactly once, whole. Reply
// judging never accepts a frame as the answer to another request.
#include "frame_codec.h"
#include "value_helpers.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

/// Whether reply may be accepted as the answer to the request (op, hi, lo): it names the same property
/// with the operation that answers the request; a set of a property needs the acknowledgement byte.
bool mayAnswer(const QByteArray &reply, std::uint8_t op, std::uint8_t hi, std::uint8_t lo)
{
    if (std::uint8_t(reply[2]) != hi || std::uint8_t(reply[3]) != lo || reply.size() < kw::kFrameOverhead + 1)
        return false;
    const auto replyOp = std::uint8_t(reply[1]);
    const auto firstValue = std::uint8_t(reply[5]);
    if (op == kw::kOpGetProp)
        return replyOp == kw::kOpSendProp;
    if (op != kw::kOpSetProp || replyOp != kw::kOpOkSet)
        return false;
    if (kw::MakeParID(hi, lo) < kw::kFirstCommandId)
        return firstValue == kw::kAck;
    return firstValue == kw::kEotLogout || firstValue == kw::kSynDownloadStart || firstValue == kw::kEscDownloadEnd;
}

/// Judges a checked frame against its own identifier, a neighbour's and a chosen one, for get and set.
void checkJudging(const QByteArray &frame, std::uint8_t otherHi, std::uint8_t otherLo)
{
    const int id = kw::MakeParID(std::uint8_t(frame[2]), std::uint8_t(frame[3]));
    const int ids[] = {id, (id + 1) & 0xFFFF, kw::MakeParID(otherHi, otherLo)};
    for (int requestId : ids) {
        for (std::uint8_t op : {kw::kOpGetProp, kw::kOpSetProp}) {
            const kw::ReplyVerdict verdict = kw::JudgeReply(frame, op, kw::HiByte(requestId), kw::LoByte(requestId));
            check(verdict.accepted == mayAnswer(frame, op, kw::HiByte(requestId), kw::LoByte(requestId)));
            check(verdict.value.has_value() == (verdict.accepted && op == kw::kOpGetProp));
        }
    }
}

/// Feeds one byte as the serial channel does; true when it completed a frame, which is then checked
/// and taken.
bool feed(kw::FrameAssembler &assembler, std::uint8_t byte, std::uint8_t otherHi, std::uint8_t otherLo, QByteArray *taken = nullptr)
{
    const char received = char(byte);
    assembler.AppendReceivedBytes(QByteArray::fromRawData(&received, 1)); // one byte at a time, as the link does
    check(assembler.ReceiveBuffer().size() < 2 * kw::kMaxFrameBytes);
    if (!assembler.FrameReceived())
        return false;
    const QByteArray frame = assembler.ReceivedFrame();
    check(frame.size() > 5 && frame.size() <= kw::kMaxFrameBytes);
    check(std::uint8_t(frame.back()) == kw::kFrameEnd && std::uint8_t(frame[4]) == frame.size());
    if (kw::CheckReceivedFrame(frame))
        checkJudging(frame, otherHi, otherLo);
    assembler.lowerFrameReceived();
    if (taken)
        *taken = frame;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // The frame that follows the noise, and a request to judge every frame against.
    const auto op = input.ConsumeIntegral<std::uint8_t>();
    const auto hi = input.ConsumeIntegral<std::uint8_t>();
    const auto lo = input.ConsumeIntegral<std::uint8_t>();
    const auto otherHi = input.ConsumeIntegral<std::uint8_t>();
    const auto otherLo = input.ConsumeIntegral<std::uint8_t>();
    std::string value = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, kw::kMaxValueBytes));
    if (value.empty())
        value.push_back('\0'); // a frame without value bytes is never a valid reply
    const std::string noise = input.ConsumeRemainingBytesAsString();

    kw::FrameAssembler assembler;
    for (char byte : noise)
        feed(assembler, std::uint8_t(byte), otherHi, otherLo);

    // End bytes throw the noise away within two frames' length.
    for (int i = 0; !assembler.ReceiveBuffer().isEmpty(); ++i) {
        check(i <= 2 * kw::kMaxFrameBytes);
        feed(assembler, kw::kFrameEnd, otherHi, otherLo);
    }
    check(!assembler.RxOverflow());

    kw::SendBuffer sent;
    kw::BuildFrame(sent, op, hi, lo, QByteArray::fromStdString(value));
    const QByteArray frame = sent.toByteArray();
    QByteArray taken;
    for (qsizetype i = 0; i < frame.size(); ++i)
        check(feed(assembler, std::uint8_t(frame[i]), otherHi, otherLo, &taken) == (i == frame.size() - 1));
    check(taken == frame);
    check(kw::CheckReceivedFrame(taken));
    check(assembler.ReceiveBuffer().isEmpty());
    return 0;
}
