// One block of receiver audio: 180 samples at 7200 samples/s (25 ms), one 45-symbol frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kavrik::modem {

inline constexpr int kSampleRate = 7200;
inline constexpr int kBlockSamples = 180;

using SampleBlock = std::array<float, kBlockSamples>;

// 16-bit PCM to float: s >= 0 gives s/32768; s < 0 gives -((~s) & 0x7FFF)/32768, which is
// (s+1)/32768 (so -32768 gives -32767/32768 and -1 gives negative zero).
float ConvertSample(std::int16_t s);

// Converts the 180 samples of one capture buffer into a SampleBlock.
void ConvertBlock(std::span<const std::int16_t, kBlockSamples> pcm, SampleBlock& block);

}  // namespace kavrik::modem
