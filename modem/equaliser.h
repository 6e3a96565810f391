// Decision-feedback equaliser: 20 feed-forward taps on the received samples (two per symbol)
// and 10 feedback taps on the last ten symbols, adapted by a square-root-free (U-D factorised)
// recursive least-squares update with exponential forgetting.
#pragma once

#include <array>

#include "modem/burst_mode.h"
#include "modem/complex_sample.h"
#include "modem/deinterleaver.h"

namespace kavrik::modem {

inline constexpr int kFeedForwardTaps = 20;
inline constexpr int kFeedbackTaps = 10;
inline constexpr int kEqualiserTaps = kFeedForwardTaps + kFeedbackTaps;  // 30

// Columns of U and the work vectors of the update are padded to this many floats: every
// stream of the update starts on its own 128-byte boundary.
inline constexpr int kEqualiserStride = 32;

// The update streams loads and stores through U's columns, the gains and the work vectors
// together. Their places are fixed here, on 128-byte boundaries of a page-aligned struct, so
// that no two of them lie a few vectors apart modulo 4096 bytes wherever the allocator or a
// thread's stack puts things: a load the processor takes for one of an earlier store waiting
// to be written (same low address bits) stalls until that store is done.
struct alignas(4096) Equaliser {
    using Column = std::array<float, kEqualiserStride>;
    // Unit upper-triangular factor U, stored by column for contiguous updates:
    // upperRe[k][j] + j*upperIm[k][j] is U[j][k]; only j < k is used.
    std::array<Column, kEqualiserTaps> upperRe{};
    // Work values of the last update: unscaled gain and its scale.
    alignas(128) Column gainRe{};
    alignas(128) Column gainIm{};
    alignas(4096) std::array<Column, kEqualiserTaps> upperIm{};
    // Work vectors of the update: f = U^H u (conjugated) and the running sums alpha.
    alignas(128) Column fRe{};
    alignas(128) Column fIm{};
    // input[0..19]: the samples at the symbol's position; input[20..29]: the last ten decided
    // or known symbols, newest at 20.
    alignas(128) std::array<Cf, kEqualiserTaps> input{};
    alignas(128) std::array<Cf, kEqualiserTaps> weights{};  // y = sum weights[k] * input[k]
    alignas(128) std::array<float, kEqualiserTaps> diag{};  // D of the inverse correlation matrix
    alignas(128) Column alpha{};
    float forget = 0.008f;  // D grows by (1 + forget) on every update
    float noise = 0.01f;    // measurement-noise term
    float gainScale = 0.0f;
};

// Weights 0, D = 1, U = identity; the input vector (and its past symbols) is left as it is.
void EqualiserReset(Equaliser& eq);

// Loads the 20 samples at position q of samples and returns the output y.
Cf EqualiserOutput(Equaliser& eq, const Cf* samples, int q);

// One U-D measurement update with error e for the input vector as it stands.
void EqualiserAdapt(Equaliser& eq, Cf error);

// Shifts a decided or known symbol into the feedback part of the input.
void EqualiserPush(Equaliser& eq, Cf symbol);

// `passes` times: output at q, adapt towards reference. Then pushes the reference. Returns the
// output of the last pass before it adapted (the reference itself when passes <= 0).
Cf EqualiserTrain(Equaliser& eq, const Cf* samples, int q, Cf reference, int passes);

// One data symbol: output at q, the demapper's decision for it (which writes the symbol's soft
// bits and counts them off remainingSoftBits), adaptation towards the decision, and the
// decision pushed into the feedback part. Returns the decided point.
Cf EqualiserDecide(Equaliser& eq, const Cf* samples, int q, int scramblerBit, Modulation demapper, Deinterleaver& deinterleaver,
                   int& remainingSoftBits);

}  // namespace kavrik::modem
