// Viterbi decoder for the rate-1/2, K=7 code, run over a whole burst at once with one
// trace-back from state 0 at the end. Path metrics are maximised and never renormalised.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "modem/burst_mode.h"
#include "modem/convolutional_code.h"
#include "modem/simd_path.h"

namespace kavrik::modem {

struct ViterbiDecoder {
    std::array<float, kCodeStates> metric{};
    // Survivors: bit n of decisions[t] tells which predecessor state n kept at step t
    // (0: 2*(n mod 32), 1: 2*(n mod 32) + 1).
    std::array<std::uint64_t, kMaxViterbiSteps> decisions{};
    int steps = 0;
};

// All metrics 0 except state 0 (0.1), no survivors, no steps.
void ViterbiReset(ViterbiDecoder& v);

// One add-compare-select step on the soft values of the two coded bits (positive: bit 0).
// Steps beyond the survivor memory are ignored.
void ViterbiStep(ViterbiDecoder& v, float s1, float s2);
// The same on the given instruction-set path (the baseline one if the processor lacks it), for
// tests and benchmarks; ViterbiStep runs on ChosenSimdPath().
void ViterbiStepOn(SimdPath path, ViterbiDecoder& v, float s1, float s2);

// Traces back from state 0 and writes one bit per step taken (bits.size() >= steps), first
// step first; then the step counter is 0. Returns the number of bits written.
int ViterbiTraceback(ViterbiDecoder& v, std::span<std::uint8_t> bits);

}  // namespace kavrik::modem
