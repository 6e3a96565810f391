// A pass over a whole burst that tracks the channel from the symbols it knows: the preamble,
// the probes of every frame and the data as last decoded, encoded again.
//
// The channel of each of the two samples per symbol is a 10-tap symbol-spaced response,
// estimated by least squares over a window of the burst around every 15-symbol segment and
// interpolated linearly between the segments' centres. A wide window averages the noise of a
// steady channel away; a narrow one follows a channel that fades and flutters. The residual
// frequency is measured from the segments' estimates and taken out first, so that a wide
// window does not smear the channel. Every symbol is then detected with the contribution of
// all the others removed (the interference a decision-feedback equaliser can only cancel on
// one side) and the samples combined by their channel, or by the channel whitened by the
// residual's covariance where that serves the known symbols better, with a noise variance
// measured on the known symbols around it.
//
// A pass on the known symbols alone (the data given as zero) fits a short response around the
// main path to the probes and the rows only they reach: where the first decoding of a burst is
// too poor to start from (flutter), it gives the data-aided passes their start.
#pragma once

#include <array>

#include "modem/burst_mode.h"
#include "modem/complex_sample.h"
#include "modem/sequences.h"

namespace kavrik::modem {

inline constexpr int kChannelTaps = 10;     // symbols one symbol's response reaches
inline constexpr int kChannelLead = -6;     // its first sample, from the symbol's own sample 2j
inline constexpr int kSegmentSymbols = 15;  // the channel is solved once per segment
inline constexpr int kMaxBurstSymbols = kPreambleSymbols + 168 * kSymbolsPerFrame;
inline constexpr int kMaxBurstSampleCount = 2 * kMaxBurstSymbols + 2 * kChannelTaps;
inline constexpr int kMaxSegments = (kMaxBurstSymbols + kSegmentSymbols - 1) / kSegmentSymbols;
inline constexpr int kMaxKnownSymbols = kPreambleSymbols + 168 * kProbeSymbolsPerFrame;

// Whether symbol j of a burst (from the first copy of A) is known to the receiver.
constexpr bool IsKnownSymbol(int j) {
    return j < kPreambleSymbols || (j - kPreambleSymbols) % kSymbolsPerFrame >= kDataSymbolsPerFrame;
}

struct ChannelPassWork {
    using Taps = std::array<Cf, 2 * kChannelTaps>;  // sample phase 0's taps, then phase 1's
    using Normal = std::array<std::array<Cf, kChannelTaps * kChannelTaps>, 2>;
    std::array<Cf, kMaxBurstSampleCount> samples{};  // frequency corrected
    std::array<Cf, kMaxBurstSampleCount> residual{};
    // Normal equations per segment, summed from the start (so any window is a difference).
    std::array<Normal, kMaxSegments + 1> normalSums{};
    std::array<Taps, kMaxSegments + 1> rightSums{};
    std::array<Taps, kMaxSegments> channel{};
    std::array<Taps, kMaxSegments> combiner{};  // the channel through the noise's inverse covariance
    // The known symbols' outputs and gains combined by the whitened channel, in order.
    std::array<Cf, kMaxKnownSymbols> knownOutput{};
    std::array<float, kMaxKnownSymbols> knownGain{};
    std::array<float, kMaxSegments + 1> noiseSums{};
    std::array<int, kMaxSegments + 1> noiseCounts{};
    // The normal equations, the residual frequency and the samples with it taken out depend on
    // the burst and its symbols, not on the window: a pass over the symbols of the pass before
    // it starts from what that one prepared (the further passes over a burst often re-encode
    // the same bits). ChannelPassNewBurst says the samples have changed.
    std::array<Cf, kMaxBurstSymbols> preparedSymbols{};
    int preparedSymbolCount = -1;  // -1: nothing prepared
    int preparedSampleCount = 0;
    bool preparedKnownOnly = false;
    float preparedFrequency = 0.0f;
};

// The next pass is over other samples (a new burst): nothing prepared is reused.
inline void ChannelPassNewBurst(ChannelPassWork& work) { work.preparedSymbolCount = -1; }

// Estimates the channel over `halfWidth` segments either side of each segment and detects
// every symbol. symbols[0..symbolCount) from the first copy of A; samples from its first
// sample, two per symbol. Writes output[j], the detected symbol, and noise[j], its complex
// noise variance, for j below kMaxBurstSymbols (symbols past it, and samples past
// kMaxBurstSampleCount, are ignored). Returns the residual frequency taken out, in radians per
// sample. Between bursts, call ChannelPassNewBurst: the samples are taken to be those of the
// pass before as long as it is not called.
float RunChannelPass(ChannelPassWork& work, const Cf* samples, int sampleCount, const Cf* symbols, int symbolCount, int halfWidth,
                     bool knownOnly, Cf* output, float* noise);

}  // namespace kavrik::modem
