/*
 * Turns capture buffers of 16-bit PCM into float sample blocks, one sample at a time.
 */
#include "modem/sample_block.h"

namespace kavrik::modem {

float ConvertSample(std::int16_t s) {
    if (s >= 0) return static_cast<float>(s) / 32768.0f;
    // For negative s, ~s equals -s-1, so the mask keeps the magnitude within 0..32767.
    const int magnitude = (~static_cast<int>(s)) & 0x7FFF;
    return -(static_cast<float>(magnitude) / 32768.0f);
}

void ConvertBlock(std::span<const std::int16_t, kBlockSamples> pcm, SampleBlock& block) {
    for (int i = 0; i < kBlockSamples; ++i) block[static_cast<std::size_t>(i)] = ConvertSample(pcm[static_cast<std::size_t>(i)]);
}

}  // namespace kavrik::modem
