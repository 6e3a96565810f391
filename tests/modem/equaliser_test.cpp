/*
 * Tests the adaptive equaliser in five ways: output and training on a short buffer, error-free
 * 8-PSK decisions after learning a three-path channel, its U-D factored update against a plain
 * full-matrix version, the folded repeated update against the same passes taken one by one, and
 * bit-exact agreement between the baseline and AVX2 paths. Each step calls EqualiserOutput at a
 * sample position, adapts with reference minus that output, then pushes the reference with
 * EqualiserPush. Positions and symbols come from seeded mt19937 generators, so every run draws the
 * same values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "modem/constellation.h"
#include "modem/demapper.h"
#include "modem/equaliser.h"
#include "modem/reference_tables.h"

namespace kavrik::modem {
namespace {

TEST(Equaliser, FirstAdaptationMovesTowardsTheReference) {
    Equaliser eq;
    EqualiserReset(eq);
    std::array<Cf, 40> h{};
    // The real parts repeat 0, 0.05, 0.1 and the imaginary part stays at -0.02, so the input is
    // not all zero and one adaptation can move the output.
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = {0.05f * static_cast<float>(i % 3), -0.02f};
    const Cf y0 = EqualiserOutput(eq, h.data(), 0);
    EXPECT_EQ(y0, Cf{});
    const Cf reference{0.1f, 0.0f};
    // A fresh equaliser must output exactly zero here, and one training pass returns that same
    // output from before its update.
    EXPECT_EQ(EqualiserTrain(eq, h.data(), 0, reference, 1), Cf{});
    const Cf y1 = EqualiserOutput(eq, h.data(), 0);
    EXPECT_LT(Norm(reference - y1), Norm(reference - y0));
    // The trained reference enters the input vector at index 20; the later push moves it on to
    // index 21.
    EXPECT_EQ(eq.input[20], reference);
    // Passes <= 0 only push the reference.
    const auto weights = eq.weights;
    EXPECT_EQ(EqualiserTrain(eq, h.data(), 0, Cf{-0.1f, 0.0f}, 0), (Cf{-0.1f, 0.0f}));
    EXPECT_EQ(eq.weights, weights);
    EXPECT_EQ(eq.input[21], reference);
}

// Symbols through a fixed three-path channel at two samples per symbol.
std::vector<Cf> ThroughChannel(const std::vector<Cf>& symbols) {
    // Path gains for delays of zero, one and two symbols; each symbol is added to both samples of
    // its delayed slot.
    const Cf taps[3] = {{1.0f, 0.0f}, {0.45f, 0.3f}, {-0.25f, 0.1f}};
    // Two samples per symbol plus 40 spare: the last symbol's two-symbol echo ends at sample 2n +
    // 3, and everything after it stays zero.
    std::vector<Cf> out(2 * symbols.size() + 40);
    for (std::size_t k = 0; k < symbols.size(); ++k)
        for (int m = 0; m < 3; ++m)
            for (int h = 0; h < 2; ++h)
                out[2 * (k + static_cast<std::size_t>(m)) + static_cast<std::size_t>(h)] += taps[m] * symbols[k];
    return out;
}

TEST(Equaliser, LearnsAThreePathChannelAndDecidesWithoutError) {
    std::mt19937 rng(7);
    std::vector<Cf> sent;
    const auto& t = kReferenceTables;
    for (int r = 0; r < 4; ++r) sent.insert(sent.end(), t.RefA.begin(), t.RefA.end());  // 508 training symbols
    const std::size_t training = sent.size();
    std::vector<int> scrambler;
    for (int k = 0; k < 2000; ++k) {
        // s picks one of the two 8-PSK tables and point one of its eight entries; the same s is
        // handed to EqualiserDecide below.
        const int s = static_cast<int>(rng() & 1u), point = static_cast<int>(rng() % 8u);
        scrambler.push_back(s);
        sent.push_back(kPsk8Points[static_cast<std::size_t>(s)][static_cast<std::size_t>(point)]);
    }
    const auto samples = ThroughChannel(sent);

    Equaliser eq;
    EqualiserReset(eq);
    // Symbol k starts at sample 2k, and each training symbol gets one pass towards what was sent.
    for (std::size_t k = 0; k < training; ++k) EqualiserTrain(eq, samples.data(), static_cast<int>(2 * k), sent[k], 1);
    Deinterleaver scratch;
    DeinterleaverSetGeometry(scratch, 1);
    // remaining starts at 2^30, so 2000 symbols never exhaust it; the scratch deinterleaver is
    // restarted whenever its columns fill and is never read.
    int errors = 0, remaining = 1 << 30;
    for (std::size_t k = training; k < sent.size(); ++k) {
        if (scratch.column >= scratch.columns) DeinterleaverRestart(scratch);
        const Cf point = EqualiserDecide(eq, samples.data(), static_cast<int>(2 * k), scrambler[k - training], Modulation::Psk8,
                                         scratch, remaining);
        if (!(point == sent[k])) ++errors;
    }
    EXPECT_EQ(errors, 0);

    // Equaliser state is a plain value: a copy continues identically.
    Equaliser copy = eq;
    // The same position, reference and four passes on the original and its copy must give equal
    // outputs and weights.
    const Cf a = EqualiserTrain(eq, samples.data(), 100, t.RefA[0], 4);
    const Cf b = EqualiserTrain(copy, samples.data(), 100, t.RefA[0], 4);
    EXPECT_EQ(a, b);
    EXPECT_EQ(eq.weights, copy.weights);
}

// Complex white noise of the given deviation per part, drawn from rng (which the tests go on
// drawing their positions and symbols from).
std::vector<Cf> GaussianSamples(std::mt19937& rng, float deviation, int count) {
    std::normal_distribution<float> g(0.0f, deviation);
    std::vector<Cf> samples(static_cast<std::size_t>(count));
    // Braced initialisation evaluates left to right, so the real part is drawn before the
    // imaginary one on every run.
    for (auto& x : samples) x = {g(rng), g(rng)};
    return samples;
}

// The U-D update written out as plainly as possible: U held as a full matrix U[r][c], every
// step in the textbook order. The equaliser's column-major, split re/im kernel must follow it.
struct PlainUd {
    // Only entries U[r][c] with r < c are read or written: the unit diagonal is implied and the
    // lower triangle stays zero.
    std::array<std::array<Cf, 30>, 30> U{};
    std::array<float, 30> D{};
    std::array<Cf, 30> w{};

    // D starts at ones and U, w at zero, so on the first update f is just the conjugated input.
    PlainUd() { D.fill(1.0f); }

    void Adapt(const std::array<Cf, 30>& u, Cf e) {
        const float forget = 0.008f, noise = 0.01f;
        Cf f[30], gain[30];
        float alpha[30];
        for (int c = 0; c < 30; ++c) {
            Cf sum{};
            // f[c] is the conjugated input times column c of the unit upper triangular U; with U
            // zero, f[c] is conj(u[c]).
            for (int r = 0; r < c; ++r) sum += Conj(u[r]) * U[r][c];
            f[c] = Conj(u[c]) + sum;
        }
        for (int k = 0; k < 30; ++k) gain[k] = D[k] * f[k];
        // alpha[k] is 0.01 plus the running sum of D[j] |f[j]|^2 for j up to k; on the first
        // update that is 0.01 plus the power of inputs 0 to k.
        alpha[0] = noise + D[0] * Norm(f[0]);
        for (int k = 1; k < 30; ++k) alpha[k] = alpha[k - 1] + D[k] * Norm(f[k]);
        // T = 0.008 alpha[29] is added to every denominator below.
        const float T = forget * alpha[29];
        float gainScale = 1.0f / (T + alpha[0]);
        // Each D[k] is scaled by (1 + forget)(alpha[k-1] + T)/(alpha[k] + T), with the 0.01 noise
        // term standing in for alpha[-1] when k is 0.
        D[0] = D[0] * (1.0f + forget) * (T + noise) * gainScale;
        for (int k = 1; k < 30; ++k) {
            const float previous = gainScale;
            gainScale = 1.0f / (T + alpha[k]);
            const Cf lambda = (-previous) * f[k];
            D[k] = D[k] * (1.0f + forget) * (alpha[k - 1] + T) * gainScale;
            // Column k of U and the first k gain entries are updated together; gain[j] must use
            // oldU, the value before this column's update.
            for (int j = 0; j < k; ++j) {
                const Cf oldU = U[j][k];
                U[j][k] = oldU + lambda * Conj(gain[j]);
                gain[j] = gain[j] + Conj(oldU) * gain[k];
            }
        }
        // gainScale is now 1/(T + alpha[29]) and gain holds the finished gain vector, so the
        // weights move by e times the scaled gain.
        for (int k = 0; k < 30; ++k) w[k] += (gainScale * e) * gain[k];
    }
};

// The floor of 1e-12 on |b|^2 keeps a zero b finite; then a difference of just 1e-9 already gives
// 1e-3, the tolerance used below.
float RelativeError(Cf a, Cf b) { return std::sqrt(Norm(a - b) / std::max(Norm(b), 1e-12f)); }

TEST(Equaliser, UdUpdateMatchesThePlainFormulation) {
    std::mt19937 rng(19);
    const std::vector<Cf> samples = GaussianSamples(rng, 0.3f, 400);

    Equaliser eq;
    EqualiserReset(eq);
    eq.input.fill({});
    PlainUd plain;
    for (int n = 0; n < 300; ++n) {
        // q is drawn from 0 to 359, leaving 40 of the 400 samples after the latest start.
        const int q = static_cast<int>(rng() % 360u);
        const Cf y = EqualiserOutput(eq, samples.data(), q);
        const Cf reference = KnownSymbol(static_cast<int>(rng() & 1u));
        EqualiserAdapt(eq, reference - y);
        // The plain update gets the input vector eq.input holds after EqualiserOutput, and runs
        // before EqualiserPush changes it.
        plain.Adapt(eq.input, reference - y);
        EqualiserPush(eq, reference);
        ASSERT_LT(RelativeError(eq.weights[0], plain.w[0]), 1e-3f) << "update " << n;
    }
    for (int k = 0; k < 30; ++k) {
        EXPECT_LT(RelativeError(eq.weights[k], plain.w[k]), 1e-3f) << "weight " << k;
        EXPECT_NEAR(eq.diag[k], plain.D[k], 1e-3f * std::abs(plain.D[k])) << "diag " << k;
        for (int j = 0; j < k; ++j) {
            // The equaliser stores U column-major with split parts: upperRe[k][j] and
            // upperIm[k][j] together are plain U[j][k].
            const Cf u{eq.upperRe[k][j], eq.upperIm[k][j]};
            // The bound is absolute near zero and relative for larger entries.
            EXPECT_LT(std::sqrt(Norm(u - plain.U[j][k])), 1e-3f * (1.0f + std::sqrt(Norm(plain.U[j][k])))) << j << "," << k;
        }
    }
}

// Passes towards one reference folded into one update land where the passes themselves do, to
// rounding, over a long run with training mixed in; one pass folded is the plain update itself.
TEST(Equaliser, RepeatedUpdateLandsWhereThePassesDo) {
    std::mt19937 rng(29);
    const std::vector<Cf> samples = GaussianSamples(rng, 0.4f, 500);
    auto passes = std::make_unique<Equaliser>();
    auto folded = std::make_unique<Equaliser>();
    EqualiserReset(*passes);
    EqualiserReset(*folded);
    for (int n = 0; n < 400; ++n) {
        const int q = static_cast<int>(rng() % 460u);
        const Cf reference = KnownSymbol(static_cast<int>(rng() & 1u));
        // Four passes are drawn half the time, one and two a quarter each.
        const int count = std::array{1, 2, 4, 4}[rng() % 4u];
        // The folded update is driven by folded's own output; the passes equaliser's output must
        // stay within 1e-3 of it below.
        const Cf y = EqualiserOutput(*folded, samples.data(), q);
        if (count == 1) {
            auto single = std::make_unique<Equaliser>(*folded);
            EqualiserAdapt(*single, reference - y);
            // One pass folded must equal one EqualiserAdapt bit for bit; memcmp compares every
            // byte of the struct.
            EqualiserAdaptRepeated(*folded, reference - y, 1);
            ASSERT_EQ(0, std::memcmp(single.get(), folded.get(), sizeof *single)) << "update " << n;
        } else {
            EqualiserAdaptRepeated(*folded, reference - y, count);
        }
        EqualiserPush(*folded, reference);
        const Cf ySteps = EqualiserOutput(*passes, samples.data(), q);
        ASSERT_LT(RelativeError(y, ySteps), 1e-3f) << "update " << n;
        // The passes side adapts once with its own error, then trains count - 1 more passes at the
        // same position, which end by pushing the reference; a single pass pushes directly.
        EqualiserAdapt(*passes, reference - ySteps);
        if (count > 1)
            EqualiserTrain(*passes, samples.data(), q, reference, count - 1);
        else
            EqualiserPush(*passes, reference);
    }
    // An input of nothing but zeros (digital silence from a reset): D only grows, the weights
    // stay, and nothing turns into NaN.
    auto silent = std::make_unique<Equaliser>();
    auto silentPasses = std::make_unique<Equaliser>();
    EqualiserReset(*silent);
    EqualiserReset(*silentPasses);
    // No output is computed first, so the input is whatever EqualiserReset left; four folded
    // passes with error 1 must match four single ones.
    EqualiserAdaptRepeated(*silent, Cf{1.0f, 0.0f}, 4);
    for (int pass = 0; pass < 4; ++pass) EqualiserAdapt(*silentPasses, Cf{1.0f, 0.0f});
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(silent->weights[k], Cf{}) << "weight " << k;
        EXPECT_NEAR(silent->diag[k], silentPasses->diag[k], 1e-6f * silentPasses->diag[k]) << "diag " << k;
    }
    for (int k = 0; k < 30; ++k) {
        EXPECT_LT(RelativeError(folded->weights[k], passes->weights[k]), 1e-3f) << "weight " << k;
        EXPECT_NEAR(folded->diag[k], passes->diag[k], 1e-3f * std::abs(passes->diag[k])) << "diag " << k;
        for (int j = 0; j < k; ++j) {
            const Cf a{folded->upperRe[k][j], folded->upperIm[k][j]};
            const Cf b{passes->upperRe[k][j], passes->upperIm[k][j]};
            EXPECT_LT(std::sqrt(Norm(a - b)), 1e-3f * (1.0f + std::sqrt(Norm(b)))) << j << "," << k;
        }
    }
}

// Every instruction-set path updates bit for bit as the baseline one: the exact receiver must
// decide the same symbols whichever the processor picks. Both paths run here, whatever this
// machine would choose; one it cannot run is skipped.
TEST(Equaliser, EveryInstructionSetPathUpdatesBitForBitAsTheBaseline) {
    if (!SimdPathAvailable(SimdPath::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(23);
    const std::vector<Cf> samples = GaussianSamples(rng, 0.5f, 600);
    auto baseline = std::make_unique<Equaliser>();
    auto fast = std::make_unique<Equaliser>();
    EqualiserReset(*baseline);
    EqualiserReset(*fast);
    for (int n = 0; n < 500; ++n) {
        const int q = static_cast<int>(rng() % 560u);
        const Cf reference = KnownSymbol(static_cast<int>(rng() & 1u));
        // Both paths start equal, so their outputs must be byte-identical at every step; memcmp
        // also tells +0 from -0, which == does not.
        const Cf y = EqualiserOutputOn(SimdPath::Baseline, *baseline, samples.data(), q);
        const Cf yFast = EqualiserOutputOn(SimdPath::Avx2, *fast, samples.data(), q);
        ASSERT_EQ(0, std::memcmp(&y, &yFast, sizeof y)) << "update " << n;
        // Every third update folds four passes, so both the single and the repeated kernels are
        // compared.
        if (n % 3 == 2) {
            // A probe's passes folded into one update.
            EqualiserAdaptRepeatedOn(SimdPath::Baseline, *baseline, reference - y, 4);
            EqualiserAdaptRepeatedOn(SimdPath::Avx2, *fast, reference - y, 4);
        } else {
            EqualiserAdaptOn(SimdPath::Baseline, *baseline, reference - y);
            // The AVX2 side is given the baseline's error, which the assert above has shown equals
            // its own.
            EqualiserAdaptOn(SimdPath::Avx2, *fast, reference - y);
        }
        EqualiserPush(*baseline, reference);
        EqualiserPush(*fast, reference);
    }
    EXPECT_EQ(0, std::memcmp(baseline->weights.data(), fast->weights.data(), sizeof baseline->weights));
    EXPECT_EQ(0, std::memcmp(baseline->diag.data(), fast->diag.data(), sizeof baseline->diag));
    EXPECT_EQ(0, std::memcmp(baseline->upperRe.data(), fast->upperRe.data(), sizeof baseline->upperRe));
    EXPECT_EQ(0, std::memcmp(baseline->upperIm.data(), fast->upperIm.data(), sizeof baseline->upperIm));
    EXPECT_EQ(0, std::memcmp(&baseline->gainScale, &fast->gainScale, sizeof baseline->gainScale));
}

}  // namespace
}  // namespace kavrik::modem
