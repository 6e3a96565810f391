// Frequency shifting at complex baseband and upconversion to real audio.
//
// The audio is the upper sideband: Re{ baseband * e^(+j 2 pi f t) }, so a component f Hz above
// the carrier in the baseband appears f Hz above it in the audio spectrum.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "modem/complex_sample.h"
#include "tools/synth/signal_constants.h"

namespace kavrik::synth {

using modem::Cf;

// Offsets from the carrier that keep a burst's whole band, +-900 * (1 + rolloff) Hz around it,
// inside 0 .. 3600 Hz, so that the real audio carries it without folding.
struct OffsetRange {
    double lowHz;
    double highHz;
};
OffsetRange AllowedOffsets(double rolloff);

// Multiplies samples[i] by e^(+j 2 pi hz n / sampleRate) with n = firstSample + i, the sample's
// index on the timeline, so the shift is phase-continuous with the carrier.
void FrequencyShift(std::span<Cf> samples, double hz, std::size_t firstSample = 0, double sampleRate = kSampleRateHz);

// Real audio Re{ baseband[n] * e^(+j 2 pi carrierHz n / sampleRate) }.
std::vector<float> Upconvert(std::span<const Cf> baseband, double carrierHz = kCarrierHz, double sampleRate = kSampleRateHz);

}  // namespace kavrik::synth
