/*
 * Builds a root-raised-cosine filter scaled so its squared taps sum to 1, and turns a symbol
 * sequence into samples by overlap-adding one symbol-weighted copy of the taps per symbol.
 * PulseShaper computes the taps once in its constructor; Shape and SampleCount share the tail
 * length of spanSymbols * kSamplesPerSymbol.
 */
#include "tools/synth/pulse_shaper.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/synth/signal_constants.h"

namespace kavrik::synth {

namespace {

// Root-raised-cosine impulse response at t symbol periods (unnormalised).
double RrcAt(double t, double beta) {
    constexpr double pi = std::numbers::pi;
    // The general formula is 0/0 at t = 0; this is its limit there.
    if (t == 0.0) return 1.0 - beta + 4.0 * beta / pi;
    const double x = 4.0 * beta * t;
    // Where 4 beta t = +-1 the denominator vanishes, so the limit value is used within a 1e-9
    // tolerance. With beta = 0, x is always 0 and this case cannot arise.
    if (beta > 0.0 && std::abs(1.0 - x * x) < 1e-9) {
        const double a = pi / (4.0 * beta);
        return beta / std::numbers::sqrt2 * ((1.0 + 2.0 / pi) * std::sin(a) + (1.0 - 2.0 / pi) * std::cos(a));
    }
    return (std::sin(pi * t * (1.0 - beta)) + x * std::cos(pi * t * (1.0 + beta))) / (pi * t * (1.0 - x * x));
}

}  // namespace

std::vector<float> RootRaisedCosine(double rolloff, int samplesPerSymbol, int spanSymbols) {
    if (!(rolloff >= 0.0 && rolloff <= 1.0)) throw std::invalid_argument("roll-off must be between 0 and 1");
    if (samplesPerSymbol < 1 || spanSymbols < 1)
        throw std::invalid_argument("filter needs at least one sample per symbol and one symbol of span");
    // The filter spans spanSymbols on each side of its centre tap, giving an odd length of
    // 2*half+1 taps.
    const int half = spanSymbols * samplesPerSymbol;
    std::vector<double> h(static_cast<std::size_t>(2 * half + 1));
    double energy = 0.0;
    for (int n = -half; n <= half; ++n) {
        const double v = RrcAt(static_cast<double>(n) / samplesPerSymbol, rolloff);
        h[static_cast<std::size_t>(n + half)] = v;
        energy += v * v;
    }
    const double scale = 1.0 / std::sqrt(energy);
    std::vector<float> taps(h.size());
    for (std::size_t i = 0; i < h.size(); ++i) taps[i] = static_cast<float>(h[i] * scale);
    return taps;
}

PulseShaper::PulseShaper(double rolloff, int spanSymbols)
    : taps_(RootRaisedCosine(rolloff, kSamplesPerSymbol, spanSymbols)), tail_(spanSymbols * kSamplesPerSymbol) {}

std::size_t PulseShaper::SampleCount(std::size_t symbols) const {
    // Example with span 6 (tail 24): 10 symbols give 40 + 48 = 88 samples, enough for the last
    // pulse, which runs from 36 to 84.
    return symbols * kSamplesPerSymbol + 2 * static_cast<std::size_t>(tail_);
}

std::vector<Cf> PulseShaper::Shape(std::span<const Cf> symbols) const {
    std::vector<Cf> out(SampleCount(symbols.size()));
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        // Symbol k's pulse starts `tail` samples before its centre at tail + 4k.
        Cf* dst = out.data() + k * kSamplesPerSymbol;
        const Cf s = symbols[k];
        // The pulses overlap, so each symbol adds onto what earlier symbols left; the output
        // starts zeroed for this reason.
        for (std::size_t t = 0; t < taps_.size(); ++t) dst[t] += taps_[t] * s;
    }
    return out;
}

}  // namespace kavrik::synth
