// Signal and noise levels for the JSON lines, measured on the audio in dBFS (mean square of the
// float samples, whose full scale is 1: 0 dBFS is a full-scale square wave).
// Each 25-ms block's mean power is kept for the last 10 seconds: the signal level of a burst that
// just ended is the strongest block of its last 1.8 seconds, the noise level the quietest block of
// the 10 seconds, the floor between bursts. Capture thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "modem/sample_block.h"

namespace kavrik::outputs {

class LevelMeter {
public:
    void Observe(const modem::SampleBlock& block) {
        double sum = 0.0;
        for (const float s : block) sum += static_cast<double>(s) * s;
        powers_[next_] = sum / static_cast<double>(block.size());
        next_ = (next_ + 1) % kKept;
        filled_ = std::min(filled_ + 1, kKept);
    }
    double SignalDbfs() const { return Dbfs(Extreme(kBurstBlocks, true)); }
    double NoiseDbfs() const { return Dbfs(Extreme(kKept, false)); }

private:
    static constexpr std::size_t kKept = 400;        // 10 s of 25-ms blocks
    static constexpr std::size_t kBurstBlocks = 72;  // 1.8 s

    double Extreme(std::size_t blocks, bool highest) const {
        const std::size_t n = std::min(blocks, filled_);
        if (n == 0) return 0.0;
        double value = highest ? 0.0 : 1e300;
        for (std::size_t i = 1; i <= n; ++i) {
            const double p = powers_[(next_ + kKept - i) % kKept];
            value = highest ? std::max(value, p) : std::min(value, p);
        }
        return value;
    }
    // Silence is reported as -150 dBFS rather than minus infinity, which JSON cannot carry.
    static double Dbfs(double power) { return power > 1e-15 ? 10.0 * std::log10(power) : -150.0; }

    std::array<double, kKept> powers_{};
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace kavrik::outputs
