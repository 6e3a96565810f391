#include <gtest/gtest.h>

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
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = {0.05f * static_cast<float>(i % 3), -0.02f};
    const Cf y0 = EqualiserOutput(eq, h.data(), 0);
    EXPECT_EQ(y0, Cf{});
    const Cf reference{0.1f, 0.0f};
    EXPECT_EQ(EqualiserTrain(eq, h.data(), 0, reference, 1), Cf{});
    const Cf y1 = EqualiserOutput(eq, h.data(), 0);
    EXPECT_LT(Norm(reference - y1), Norm(reference - y0));
    EXPECT_EQ(eq.input[20], reference);
    // Passes <= 0 only push the reference.
    const auto weights = eq.weights;
    EXPECT_EQ(EqualiserTrain(eq, h.data(), 0, Cf{-0.1f, 0.0f}, 0), (Cf{-0.1f, 0.0f}));
    EXPECT_EQ(eq.weights, weights);
    EXPECT_EQ(eq.input[21], reference);
}

// Symbols through a fixed three-path channel at two samples per symbol.
std::vector<Cf> ThroughChannel(const std::vector<Cf>& symbols) {
    const Cf taps[3] = {{1.0f, 0.0f}, {0.45f, 0.3f}, {-0.25f, 0.1f}};
    std::vector<Cf> out(2 * symbols.size() + 40);
    for (std::size_t k = 0; k < symbols.size(); ++k)
        for (int m = 0; m < 3; ++m)
            for (int h = 0; h < 2; ++h) out[2 * (k + static_cast<std::size_t>(m)) + static_cast<std::size_t>(h)] += taps[m] * symbols[k];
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
        const int s = static_cast<int>(rng() & 1u), point = static_cast<int>(rng() % 8u);
        scrambler.push_back(s);
        sent.push_back(kPsk8Points[static_cast<std::size_t>(s)][static_cast<std::size_t>(point)]);
    }
    const auto samples = ThroughChannel(sent);

    Equaliser eq;
    EqualiserReset(eq);
    for (std::size_t k = 0; k < training; ++k) EqualiserTrain(eq, samples.data(), static_cast<int>(2 * k), sent[k], 1);
    Deinterleaver scratch;
    DeinterleaverSetGeometry(scratch, 1);
    int errors = 0, remaining = 1 << 30;
    for (std::size_t k = training; k < sent.size(); ++k) {
        if (scratch.column >= scratch.columns) DeinterleaverRestart(scratch);
        const Cf y = EqualiserOutput(eq, samples.data(), static_cast<int>(2 * k));
        const Cf point = Demap(Modulation::Psk8, y, scrambler[k - training], scratch, remaining);
        EqualiserAdapt(eq, point - y);
        EqualiserPush(eq, point);
        if (!(point == sent[k])) ++errors;
    }
    EXPECT_EQ(errors, 0);

    // Equaliser state is a plain value: a copy continues identically.
    Equaliser copy = eq;
    const Cf a = EqualiserTrain(eq, samples.data(), 100, t.RefA[0], 4);
    const Cf b = EqualiserTrain(copy, samples.data(), 100, t.RefA[0], 4);
    EXPECT_EQ(a, b);
    EXPECT_EQ(eq.weights, copy.weights);
}

}  // namespace
}  // namespace kavrik::modem
