/*
 * Converts float audio to 16-bit PCM sample by sample and maps NaN to silence.
 */
#include "tools/synth/pcm.h"

#include <algorithm>
#include <cmath>

namespace kavrik::synth {

std::int16_t ToPcm16(float x) {
    if (std::isnan(x)) return 0;
    const double scaled = std::nearbyint(static_cast<double>(x) * 32768.0);
    // For x = -0.5, scaled is -16384 and s becomes -16385, which the receiver reads back as -0.5.
    const double s = x < 0.0f ? scaled - 1.0 : scaled;
    return static_cast<std::int16_t>(std::clamp(s, -32768.0, 32767.0));
}

std::vector<std::int16_t> ToPcm16(std::span<const float> audio) {
    std::vector<std::int16_t> pcm(audio.size());
    for (std::size_t i = 0; i < audio.size(); ++i) pcm[i] = ToPcm16(audio[i]);
    return pcm;
}

}  // namespace kavrik::synth
