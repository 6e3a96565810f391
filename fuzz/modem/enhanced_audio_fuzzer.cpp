// Arbitrary audio through the enhanced receiver: the input, as 16-bit samples, is repeated to
// fill at least 400 blocks (so that acquisitions, bursts and their further passes run), blocks
// of it scaled to clip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "modem/enhanced_receiver.h"
#include "protocol/frame_judge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    kavrik::modem::NullModemEvents events;
    const kavrik::protocol::LinkFrameJudge judge;
    auto receiver = std::make_unique<kavrik::modem::EnhancedReceiver>(events, judge);
    const std::size_t samples = size / 2;
    std::size_t at = 0;
    kavrik::modem::SampleBlock block;
    for (int b = 0; b < 400; ++b) {
        const float gain = (b / 50) % 2 == 0 ? 1.0f : 8.0f;
        for (auto& x : block) {
            std::int16_t v;
            std::memcpy(&v, data + 2 * (at++ % samples), 2);
            x = std::max(-1.0f, std::min(1.0f, gain * static_cast<float>(v) / 32768.0f));
        }
        receiver->ProcessBlock(block);
    }
    return 0;
}
