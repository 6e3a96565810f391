// The channel pass on arbitrary samples and symbols: the first bytes choose the burst's length,
// the window and whether only the known symbols count; the rest, as 16-bit values, fill the
// samples and the symbols. Every output must be finite, and a second pass over the same burst
// with another window (which starts from what the first prepared) must detect exactly as a
// pass on a fresh work.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "modem/channel_pass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrik::modem;
    if (size < 8) return 0;
    const int symbolCount = (data[0] | (data[1] << 8)) % (kMaxBurstSymbols + 50);
    const int sampleCount = (data[2] | (data[3] << 8)) % (kMaxBurstSampleCount + 1);
    const int halfWidth = data[4] % 64;
    const bool knownOnly = (data[5] & 1) != 0;
    const int otherWidth = data[6] % 64;
    data += 8;
    size -= 8;
    const auto value = [&](std::size_t i) {
        if (size < 2) return 0.0f;
        std::int16_t v;
        std::memcpy(&v, data + 2 * (i % (size / 2)), 2);
        return static_cast<float>(v) / 32768.0f;
    };
    std::vector<Cf> samples(static_cast<std::size_t>(sampleCount)), symbols(static_cast<std::size_t>(symbolCount));
    std::size_t at = 0;
    for (auto& x : samples) x = {value(at++), value(at++)};
    for (auto& s : symbols) s = {0.1f * value(at++), 0.1f * value(at++)};
    auto work = std::make_unique<ChannelPassWork>();
    std::vector<Cf> output(symbols.size());
    std::vector<float> noise(symbols.size());
    const float frequency = RunChannelPass(*work, samples.data(), sampleCount, symbols.data(), symbolCount, halfWidth, knownOnly,
                                           output.data(), noise.data());
    if (!std::isfinite(frequency)) std::abort();
    // Symbols past the longest burst are left alone.
    const std::size_t checked = std::min<std::size_t>(output.size(), kMaxBurstSymbols);
    for (std::size_t j = 0; j < checked; ++j)
        if (!std::isfinite(output[j].re) || !std::isfinite(output[j].im) || !std::isfinite(noise[j]) || !(noise[j] > 0.0f))
            std::abort();

    std::vector<Cf> again(symbols.size()), fresh(symbols.size());
    std::vector<float> againNoise(symbols.size()), freshNoise(symbols.size());
    const float f1 = RunChannelPass(*work, samples.data(), sampleCount, symbols.data(), symbolCount, otherWidth, knownOnly,
                                    again.data(), againNoise.data());
    auto freshWork = std::make_unique<ChannelPassWork>();
    const float f2 = RunChannelPass(*freshWork, samples.data(), sampleCount, symbols.data(), symbolCount, otherWidth, knownOnly,
                                    fresh.data(), freshNoise.data());
    if (std::memcmp(&f1, &f2, sizeof f1) != 0) std::abort();
    if (checked > 0 && (std::memcmp(again.data(), fresh.data(), checked * sizeof(Cf)) != 0 ||
                        std::memcmp(againNoise.data(), freshNoise.data(), checked * sizeof(float)) != 0))
        std::abort();
    return 0;
}
