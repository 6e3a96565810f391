// Soft decisions for the enhanced receiver: per-bit log-likelihood ratios of an equalised
// symbol, max-log over the constellation, scaled by the measured noise.
#pragma once

#include <array>

#include "modem/burst_mode.h"
#include "modem/complex_sample.h"

namespace kavrik::modem {

// Beyond this a soft value says nothing more, and the Viterbi metrics stay well inside float.
inline constexpr float kMaxLlr = 40.0f;
// The noise estimate never falls below this (equalised points have amplitude 0.1).
inline constexpr float kMinNoiseVariance = 1e-6f;

struct SoftDecision {
    int point = 0;  // index of the nearest point of the scrambler bit's table
    Cf symbol{};    // that point
};

// Writes one LLR per bit of the point index, most significant first (positive: the bit is 0),
// for the received y with complex noise variance `noise` (E|n|^2), clipped to +-kMaxLlr.
SoftDecision DemapSoft(Modulation modulation, Cf y, int scramblerBit, float noise, float* llr);

// DemapSoft in two steps, for a receiver that decides a symbol before it knows the noise its soft
// values take: the decision and, per bit, the best projection with the bit 0 less the best with
// it 1; then those margins scaled into the LLRs DemapSoft writes, bit for bit.
struct SoftMetrics {
    SoftDecision decision;
    std::array<float, 3> margin{};
};
SoftMetrics MeasureSoft(Modulation modulation, Cf y, int scramblerBit);
void ScaleSoft(const SoftMetrics& metrics, Modulation modulation, float noise, float* llr);

// Bits per data symbol of a modulation.
constexpr int BitsPerSymbol(Modulation m) { return m == Modulation::Psk8 ? 3 : m == Modulation::Psk4 ? 2 : 1; }

}  // namespace kavrik::modem
