// Decision-feedback equaliser: 20 feed-forward taps on the received samples (two per symbol)
// and 10 feedback taps on the last ten symbols, adapted by a square-root-free (U-D factorised)
// recursive least-squares update with exponential forgetting.
#pragma once

#include <array>

#include "modem/burst_mode.h"
#include "modem/complex_sample.h"
#include "modem/deinterleaver.h"
#include "modem/simd_path.h"

namespace kavrik::modem {

inline constexpr int kFeedForwardTaps = 20;
inline constexpr int kFeedbackTaps = 10;
inline constexpr int kEqualiserTaps = kFeedForwardTaps + kFeedbackTaps;  // 30
inline constexpr int kEqualiserVectorTaps = 32;                          // the taps rounded up to whole vectors of 8

// The update streams loads and stores through U's columns, the gains and its work vectors
// together, and a load whose address matches an earlier store's in the low 12 bits (4 KiB
// aliasing) waits for that store. How these arrays lie against each other modulo 4096 bytes
// therefore sets the update's speed (up to threefold on the project's machine,
// docs/performance.md). This layout was measured fast; the struct is page-aligned and keeps
// every work array inside it, so that no allocator, thread stack or heap arena can move one
// stream against another. Measure (bench/equaliser_placement) before changing the order.
struct alignas(4096) Equaliser {
    // input[0..19]: the samples at the symbol's position; input[20..29]: the last ten decided
    // or known symbols, newest at 20.
    std::array<Cf, kEqualiserTaps> input{};
    std::array<Cf, kEqualiserTaps> weights{};                    // y = sum weights[k] * input[k]
    alignas(32) std::array<float, kEqualiserVectorTaps> diag{};  // D of the inverse correlation matrix (padded)
    // Unit upper-triangular factor U, stored by column for contiguous updates, each column padded
    // with zeros to whole vectors:
    // upperRe[k][j] + j*upperIm[k][j] is U[j][k]; only j < k is used.
    alignas(32) std::array<std::array<float, kEqualiserVectorTaps>, kEqualiserTaps> upperRe{};
    alignas(32) std::array<std::array<float, kEqualiserVectorTaps>, kEqualiserTaps> upperIm{};
    float forget = 0.008f;  // D grows by (1 + forget) on every update
    float noise = 0.01f;    // measurement-noise term
    // Work values of the last update: unscaled gain and its scale.
    alignas(32) std::array<float, kEqualiserVectorTaps> gainRe{};
    alignas(32) std::array<float, kEqualiserVectorTaps> gainIm{};
    float gainScale = 0.0f;
    // Work vectors of the update: f = U^H u (conjugated), the running sums alpha, and conj(u)
    // split into its parts; padded to whole 8-float vectors.
    alignas(32) std::array<float, kEqualiserVectorTaps> fRe{};
    alignas(32) std::array<float, kEqualiserVectorTaps> fIm{};
    alignas(32) std::array<float, kEqualiserVectorTaps> alpha{};
    alignas(32) std::array<float, kEqualiserVectorTaps> conjRe{};
    alignas(32) std::array<float, kEqualiserVectorTaps> conjIm{};
    // Each column's lambda, for the vector path's column loop.
    alignas(32) std::array<float, kEqualiserVectorTaps> lambdaRe{};
    alignas(32) std::array<float, kEqualiserVectorTaps> lambdaIm{};
};

// Weights 0, D = 1, U = identity; the input vector (and its past symbols) is left as it is.
void EqualiserReset(Equaliser& eq);

// Loads the 20 samples at position q of samples and returns the output y.
Cf EqualiserOutput(Equaliser& eq, const Cf* samples, int q);
// The same on the given instruction-set path, as EqualiserAdaptOn.
Cf EqualiserOutputOn(SimdPath path, Equaliser& eq, const Cf* samples, int q);

// One U-D measurement update with error e for the input vector as it stands.
void EqualiserAdapt(Equaliser& eq, Cf error);
// The same on the given instruction-set path (the baseline one if the processor lacks it), for
// tests and benchmarks; EqualiserAdapt runs on ChosenSimdPath().
void EqualiserAdaptOn(SimdPath path, Equaliser& eq, Cf error);

// `passes` updates in a row towards one reference with the input as it stands (each with the
// error the one before left), folded into a single update of the same cost: equal to them in
// exact arithmetic, not in the last bits.
void EqualiserAdaptRepeated(Equaliser& eq, Cf error, int passes);
void EqualiserAdaptRepeatedOn(SimdPath path, Equaliser& eq, Cf error, int passes);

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
