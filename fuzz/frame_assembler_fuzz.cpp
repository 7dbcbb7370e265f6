// libFuzzer target: any byte stream through the frame assembler. Every frame it hands over ends in the
// End byte with a matching Length, its buffer never grows past two frames, and judging a frame never
// fails.
#include "frame_codec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kw::FrameAssembler assembler;
    for (std::size_t i = 0; i < size; ++i) {
        assembler.AppendReceivedBytes(QByteArray(1, char(data[i])));
        if (assembler.ReceiveBuffer().size() >= 2 * kw::kMaxFrameBytes)
            std::abort();
        if (assembler.FrameReceived()) {
            const QByteArray frame = assembler.ReceivedFrame();
            if (frame.size() > kw::kMaxFrameBytes || std::uint8_t(frame.back()) != kw::kFrameEnd
                || std::uint8_t(frame[4]) != frame.size())
                std::abort();
            if (kw::CheckReceivedFrame(frame)) {
                kw::JudgeReply(frame, kw::kOpGetProp, 0, 1);
                kw::JudgeReply(frame, kw::kOpSetProp, 0xF0, 0);
            }
            assembler.lowerFrameReceived();
        }
    }
    return 0;
}
