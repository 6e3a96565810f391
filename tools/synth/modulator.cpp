/*
 * Shifts complex baseband in frequency and mixes it up to real audio. Both steps use one phasor
 * helper that recomputes each sample's phase from its absolute index instead of accumulating it.
 */
#include "tools/synth/modulator.h"

#include <cmath>
#include <numbers>

namespace kavrik::synth {

namespace {

// e^(+j 2 pi cyclesPerSample n), phase reduced to one cycle in double precision.
Cf Phasor(double cyclesPerSample, std::size_t n) {
    double cycles = cyclesPerSample * static_cast<double>(n);
    // Dropping whole cycles keeps the angle fed to cos and sin within one turn, however large n
    // grows.
    cycles -= std::floor(cycles);
    const double phase = 2.0 * std::numbers::pi * cycles;
    return {static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
}

}  // namespace

OffsetRange AllowedOffsets(double rolloff) {
    // At roll-off 0.31 the half band is 900 * 1.31 = 1179 Hz, which gives -261 .. 981 Hz around
    // the 1440 Hz carrier.
    const double halfBand = kSampleRateHz / kSamplesPerSymbol / 2.0 * (1.0 + rolloff);
    return {halfBand - kCarrierHz, kSampleRateHz / 2.0 - halfBand - kCarrierHz};
}

void FrequencyShift(std::span<Cf> samples, double hz, std::size_t firstSample, double sampleRate) {
    if (hz == 0.0) return;
    const double step = hz / sampleRate;
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = samples[i] * Phasor(step, firstSample + i);
}

std::vector<float> Upconvert(std::span<const Cf> baseband, double carrierHz, double sampleRate) {
    const double step = carrierHz / sampleRate;
    std::vector<float> audio(baseband.size());
    for (std::size_t n = 0; n < baseband.size(); ++n) audio[n] = (baseband[n] * Phasor(step, n)).re;
    return audio;
}

}  // namespace kavrik::synth
