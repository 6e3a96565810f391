// Float audio to 16-bit PCM, exactly as the WAV file holds it.
//
// The receiver reads a sample s as s/32768 for s >= 0 and as (s+1)/32768 for s < 0. This is
// its inverse: x >= 0 becomes round(32768 x), x < 0 becomes round(32768 x) - 1, so reading
// the result back gives x to within half a step. Values beyond +-32767/32768 are clipped.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kavrik::synth {

inline constexpr float kPcmFullScale = 32767.0f / 32768.0f;  // largest magnitude stored unclipped

std::int16_t ToPcm16(float x);
std::vector<std::int16_t> ToPcm16(std::span<const float> audio);

}  // namespace kavrik::synth
