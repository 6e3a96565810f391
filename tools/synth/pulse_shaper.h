// Root-raised-cosine pulse shaping at 4 samples per symbol.
//
// A shaped burst of n symbols has n * 4 + 2 * tail samples, tail = span * 4: symbol k is
// centred on sample tail + 4k, and the filter's lead-in and ring-out take `tail` samples on
// either side.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "modem/complex_sample.h"

namespace kavrik::synth {

using modem::Cf;

inline constexpr double kDefaultRolloff = 0.31;
inline constexpr int kDefaultSpanSymbols = 8;

// Taps of a root-raised-cosine filter spanning +-spanSymbols symbols (2 * span * sps + 1 taps,
// centre tap in the middle), scaled to unit energy. Throws std::invalid_argument unless
// 0 <= rolloff <= 1, samplesPerSymbol >= 1 and spanSymbols >= 1.
std::vector<float> RootRaisedCosine(double rolloff, int samplesPerSymbol, int spanSymbols);

class PulseShaper {
public:
    explicit PulseShaper(double rolloff = kDefaultRolloff, int spanSymbols = kDefaultSpanSymbols);

    // Baseband samples of the symbols (see the header comment for the layout).
    std::vector<Cf> Shape(std::span<const Cf> symbols) const;

    int TailSamples() const { return tail_; }
    std::size_t SampleCount(std::size_t symbols) const;
    const std::vector<float>& Taps() const { return taps_; }

private:
    std::vector<float> taps_;
    int tail_;
};

}  // namespace kavrik::synth
