// Least-squares channel tracking: the small Hermitian solver, and a whole burst through a
// known channel with a residual frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "modem/channel_pass.h"
#include "modem/hermitian_solve.h"

namespace kavrik::modem {
namespace {

TEST(HermitianSolve, SolvesPositiveDefiniteSystemsAndRefusesTheRest) {
    std::mt19937 rng(3);
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (const int n : {1, 4, 10, kMaxHermitianOrder}) {
        SCOPED_TRACE(n);
        // A = B^H B + I is Hermitian positive definite; b = A x for a known x.
        std::vector<Cf> b(static_cast<std::size_t>(n * n)), a(static_cast<std::size_t>(n * n)), x(static_cast<std::size_t>(n)),
            rhs(static_cast<std::size_t>(n));
        for (auto& v : b) v = {g(rng), g(rng)};
        for (auto& v : x) v = {g(rng), g(rng)};
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                Cf s = r == c ? Cf{1.0f, 0.0f} : Cf{};
                for (int k = 0; k < n; ++k)
                    s += Conj(b[static_cast<std::size_t>(k * n + r)]) * b[static_cast<std::size_t>(k * n + c)];
                a[static_cast<std::size_t>(r * n + c)] = s;
            }
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                rhs[static_cast<std::size_t>(r)] += a[static_cast<std::size_t>(r * n + c)] * x[static_cast<std::size_t>(c)];
        // Only the upper triangle is read.
        for (int r = 1; r < n; ++r)
            for (int c = 0; c < r; ++c) a[static_cast<std::size_t>(r * n + c)] = {1e9f, 1e9f};
        ASSERT_TRUE(HermitianSolve(a.data(), n, rhs.data()));
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(rhs[static_cast<std::size_t>(k)].re, x[static_cast<std::size_t>(k)].re, 2e-3f);
            EXPECT_NEAR(rhs[static_cast<std::size_t>(k)].im, x[static_cast<std::size_t>(k)].im, 2e-3f);
        }
    }
    std::vector<Cf> zero(16), rhs(4, Cf{1.0f, 0.0f});
    EXPECT_FALSE(HermitianSolve(zero.data(), 4, rhs.data()));
    std::vector<Cf> indefinite{{1.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 0.0f}, {1.0f, 0.0f}};
    EXPECT_FALSE(HermitianSolve(indefinite.data(), 2, rhs.data()));
    EXPECT_FALSE(HermitianSolve(zero.data(), 0, rhs.data()));
    EXPECT_FALSE(HermitianSolve(zero.data(), kMaxHermitianOrder + 1, rhs.data()));
}

// Eight systems a lane each give bit for bit what the scalar solver gives each of them, with
// one set of factors or eight, whole or partial batches, and lanes that cannot be factored
// keeping their right-hand side; on every instruction-set path (one the processor lacks runs
// the baseline).
TEST(HermitianSolve, LanesGiveTheScalarSolversBits) {
    std::mt19937 rng(11);
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (const SimdPath path : {SimdPath::Baseline, SimdPath::Avx2})
        for (const int n : {1, 3, 10, 20, kMaxHermitianOrder})
            for (const int count : {1, 5, 8}) {
                SCOPED_TRACE(testing::Message() << SimdPathName(path) << ", n " << n << ", count " << count);
                const auto size = static_cast<std::size_t>(n * n);
                std::vector<std::vector<Cf>> a(8, std::vector<Cf>(size)), b(8, std::vector<Cf>(static_cast<std::size_t>(n)));
                for (int l = 0; l < count; ++l) {
                    std::vector<Cf> m(size);
                    for (auto& v : m) v = {g(rng), g(rng)};
                    for (int r = 0; r < n; ++r)
                        for (int c = r; c < n; ++c) {
                            Cf s = r == c ? Cf{0.1f, 0.0f} : Cf{};
                            for (int k = 0; k < n; ++k)
                                s += Conj(m[static_cast<std::size_t>(k * n + r)]) * m[static_cast<std::size_t>(k * n + c)];
                            a[static_cast<std::size_t>(l)][static_cast<std::size_t>(r * n + c)] = s;
                        }
                    for (auto& v : b[static_cast<std::size_t>(l)]) v = {g(rng), g(rng)};
                }
                // System 1 is indefinite: its last pivot is negative.
                if (count > 1) a[1][size - 1] = {-1.0f, 0.0f};
                std::vector<const Cf*> as;
                std::vector<Cf*> bs, shared;
                auto expected = b, sharedExpected = b, sharedB = b;
                unsigned expectedMask = 0;
                for (int l = 0; l < count; ++l) {
                    const auto i = static_cast<std::size_t>(l);
                    auto scratch = a[i];
                    if (HermitianSolve(scratch.data(), n, expected[i].data())) expectedMask |= 1u << l;
                    as.push_back(a[i].data());
                    bs.push_back(b[i].data());
                    shared.push_back(sharedB[i].data());
                }
                EXPECT_EQ(HermitianSolveLanesOn(path, as.data(), n, bs.data(), count), expectedMask);
                auto factors = a[0];
                ASSERT_TRUE(HermitianFactor(factors.data(), n));
                for (int l = 0; l < count; ++l)
                    HermitianSolveFactored(factors.data(), n, sharedExpected[static_cast<std::size_t>(l)].data());
                HermitianSolveFactoredLanesOn(path, factors.data(), n, shared.data(), count);
                for (int l = 0; l < count; ++l) {
                    const auto i = static_cast<std::size_t>(l);
                    EXPECT_EQ(0, std::memcmp(b[i].data(), expected[i].data(), sizeof(Cf) * b[i].size())) << "lane " << l;
                    EXPECT_EQ(0, std::memcmp(sharedB[i].data(), sharedExpected[i].data(), sizeof(Cf) * b[i].size()))
                        << "lane " << l;
                }
            }
}

struct Burst {
    std::vector<Cf> symbols;
    std::vector<Cf> samples;
};

// A burst of `frames` frames of random 4-PSK symbols (amplitude 0.1) through a channel of
// (sample offset from 2j, gain) taps, turned by `frequency` radians per sample, plus noise.
Burst MakeBurst(int frames, const std::vector<std::pair<int, Cf>>& channel, double frequency, float noise, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, noise);
    Burst burst;
    const int count = kPreambleSymbols + frames * kSymbolsPerFrame;
    for (int j = 0; j < count; ++j) {
        const unsigned k = rng() % 4;
        burst.symbols.push_back(k == 0 ? Cf{0.1f, 0.0f} : k == 1 ? Cf{0.0f, 0.1f} : k == 2 ? Cf{-0.1f, 0.0f} : Cf{0.0f, -0.1f});
    }
    burst.samples.assign(static_cast<std::size_t>(2 * count + 20), Cf{});
    for (int j = 0; j < count; ++j)
        for (const auto& [offset, gain] : channel) {
            const int n = 2 * j + offset;
            if (n >= 0 && n < static_cast<int>(burst.samples.size()))
                burst.samples[static_cast<std::size_t>(n)] += gain * burst.symbols[static_cast<std::size_t>(j)];
        }
    for (std::size_t n = 0; n < burst.samples.size(); ++n) {
        const double phase = frequency * static_cast<double>(n);
        burst.samples[n] = burst.samples[n] * Cf{static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
        burst.samples[n] += Cf{g(rng), g(rng)};
    }
    return burst;
}

struct Detected {
    std::vector<Cf> output;
    std::vector<float> noise;
    float frequency = 0.0f;
};

Detected Pass(const Burst& burst, const std::vector<Cf>& symbols, int halfWidth, bool knownOnly, int sampleCount = -1) {
    auto work = std::make_unique<ChannelPassWork>();
    Detected d;
    d.output.resize(symbols.size());
    d.noise.resize(symbols.size());
    d.frequency =
        RunChannelPass(*work, burst.samples.data(), sampleCount < 0 ? static_cast<int>(burst.samples.size()) : sampleCount,
                       symbols.data(), static_cast<int>(symbols.size()), halfWidth, knownOnly, d.output.data(), d.noise.data());
    return d;
}

// An echo six samples after the main path and a pre-cursor: the interference of the
// neighbours is taken out, the frequency measured, and the noise stated is the noise seen.
TEST(ChannelPass, DetectsThroughAnEchoAndAResidualFrequency) {
    const std::vector<std::pair<int, Cf>> channel{{-1, {0.3f, 0.1f}}, {0, {1.0f, 0.2f}}, {6, {-0.4f, 0.5f}}, {7, {0.2f, 0.0f}}};
    const Burst burst = MakeBurst(20, channel, 0.003, 0.01f, 5);
    for (const int halfWidth : {1, 4, kMaxSegments}) {
        SCOPED_TRACE(halfWidth);
        const Detected d = Pass(burst, burst.symbols, halfWidth, false);
        EXPECT_NEAR(d.frequency, 0.003f, 2e-4f);
        double error = 0.0, stated = 0.0;
        for (std::size_t j = kPreambleSymbols; j < burst.symbols.size(); ++j) {
            error += Norm(d.output[j] - burst.symbols[j]);
            stated += d.noise[j];
        }
        const double n = static_cast<double>(burst.symbols.size() - kPreambleSymbols);
        // The noise of the samples, combined by the channel's energy: nothing left of the
        // neighbours or the turn.
        const double ideal = 2.0 * 0.01 * 0.01 / (0.1 + 1.04 + 0.41 + 0.04);
        EXPECT_LT(error / n, 1.3 * ideal);
        EXPECT_GT(stated / error, 0.5);
        EXPECT_LT(stated / error, 2.0);
    }
}

// From the known symbols alone (the data unknown, given as zero), a short channel still
// yields every data symbol.
TEST(ChannelPass, KnownSymbolsAloneFindTheDataOnAShortChannel) {
    const Burst burst = MakeBurst(10, {{0, {0.6f, -0.7f}}, {1, {0.2f, 0.1f}}}, -0.001, 0.005f, 9);
    std::vector<Cf> known = burst.symbols;
    for (int j = 0; j < static_cast<int>(known.size()); ++j)
        if (!IsKnownSymbol(j)) known[static_cast<std::size_t>(j)] = {};
    const Detected d = Pass(burst, known, 1, true);
    int wrong = 0;
    for (int j = kPreambleSymbols; j < static_cast<int>(known.size()); ++j) {
        if (IsKnownSymbol(j)) continue;
        wrong += Norm(d.output[static_cast<std::size_t>(j)] - burst.symbols[static_cast<std::size_t>(j)]) > 0.5f * 0.01f;
    }
    EXPECT_EQ(wrong, 0);
}

// A burst cut short, silence, and more symbols than a burst holds: finite results, no reads
// past the samples given.
TEST(ChannelPass, StaysFiniteOnTruncatedAndSilentInput) {
    const Burst burst = MakeBurst(3, {{0, {1.0f, 0.0f}}}, 0.0, 0.01f, 2);
    const Burst silent = [&] {
        Burst s = burst;
        for (auto& x : s.samples) x = {};
        return s;
    }();
    for (const auto& [b, count] : {std::pair{&burst, 700}, std::pair{&burst, 0}, std::pair{&silent, -1}}) {
        const Detected d = Pass(*b, b->symbols, 2, false, count);
        for (std::size_t j = 0; j < d.output.size(); ++j) {
            ASSERT_TRUE(std::isfinite(d.output[j].re) && std::isfinite(d.output[j].im)) << j;
            ASSERT_TRUE(std::isfinite(d.noise[j]) && d.noise[j] > 0.0f) << j;
        }
    }
    std::vector<Cf> many(static_cast<std::size_t>(kMaxBurstSymbols + 100), Cf{0.1f, 0.0f});
    const Detected d = Pass(burst, many, 1, false);
    EXPECT_TRUE(std::isfinite(d.frequency));
}

// Passes over one burst share one work: a pass whose symbols equal the pass before's starts
// from what that one prepared and must detect exactly as a fresh one; other symbols, or a new
// burst's samples, must not reuse it.
TEST(ChannelPass, APassStartedFromThePreparedBurstDetectsAsAFreshOne) {
    const Burst burst = MakeBurst(8, {{0, {1.0f, 0.2f}}, {6, {-0.4f, 0.5f}}}, 0.002, 0.02f, 7);
    const Burst other = MakeBurst(8, {{0, {0.5f, -0.6f}}}, -0.001, 0.02f, 8);
    std::vector<Cf> changed = burst.symbols;
    changed[static_cast<std::size_t>(kPreambleSymbols + 3)] = Cf{} - changed[static_cast<std::size_t>(kPreambleSymbols + 3)];
    auto shared = std::make_unique<ChannelPassWork>();
    const auto run = [&](const Burst& b, const std::vector<Cf>& symbols, int halfWidth) {
        Detected d;
        d.output.resize(symbols.size());
        d.noise.resize(symbols.size());
        d.frequency = RunChannelPass(*shared, b.samples.data(), static_cast<int>(b.samples.size()), symbols.data(),
                                     static_cast<int>(symbols.size()), halfWidth, false, d.output.data(), d.noise.data());
        return d;
    };
    const auto same = [](const Detected& a, const Detected& b) {
        return a.frequency == b.frequency && std::memcmp(a.output.data(), b.output.data(), a.output.size() * sizeof(Cf)) == 0 &&
               std::memcmp(a.noise.data(), b.noise.data(), a.noise.size() * sizeof(float)) == 0;
    };
    EXPECT_TRUE(same(run(burst, burst.symbols, kMaxSegments), Pass(burst, burst.symbols, kMaxSegments, false)));
    EXPECT_TRUE(same(run(burst, burst.symbols, 4), Pass(burst, burst.symbols, 4, false)));
    EXPECT_TRUE(same(run(burst, changed, 1), Pass(burst, changed, 1, false)));
    ChannelPassNewBurst(*shared);
    EXPECT_TRUE(same(run(other, changed, 1), Pass(other, changed, 1, false)));
}

}  // namespace
}  // namespace kavrik::modem
