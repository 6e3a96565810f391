#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "preamble_fixture.h"

namespace kavrik::modem {
namespace {

using testing::PreambleSymbols;
using testing::StreamAndScan;
using testing::SymbolStream;

// Stream positions chosen so that after whole pushes the preamble starts at history 40.
constexpr int kStart = 40 + 90 * 20 - kHistoryLength;  // 598

TEST(Acquisition, CleanPreambleIsFoundAtItsPosition) {
    FrontEndChannel c;
    const auto stream = SymbolStream(PreambleSymbols(4), kStart, 4000);
    const PreambleCandidate found = StreamAndScan(c, stream, kStart, 40);
    EXPECT_EQ(found.position, 40);
    EXPECT_GT(found.quality, 10.0f);
    // The vectorised scan gives exactly the scalar correlation.
    for (int i = 508; i < kCorrelationLength; ++i)
        EXPECT_EQ(c.corrHistory[static_cast<std::size_t>(i)], PreambleCorrelation(c.history.data(), i));
}

TEST(Acquisition, CorrelationSumsSixPiecesPowerwise) {
    // One sample per symbol equal to the reference gives a known partial-sum structure.
    std::array<Cf, 300> h{};
    for (int k = 0; k < 127; ++k)
        h[static_cast<std::size_t>(2 * k)] = {kReferenceTables.RefA[static_cast<std::size_t>(k)].re, 0.0f};
    // Partial sums are 26, 25, 25, 25, 25 and 1 times 0.01.
    const float expected = 0.26f * 0.26f + 4 * 0.25f * 0.25f + 0.01f * 0.01f;
    EXPECT_NEAR(PreambleCorrelation(h.data(), 0), expected, 1e-6f);
    // A quarter-turn offset over the preamble still leaves most of the power.
    for (int k = 0; k < 127; ++k) {
        const float a = static_cast<float>(0.5 * std::numbers::pi * k / 127.0);
        h[static_cast<std::size_t>(2 * k)] = kReferenceTables.RefA[static_cast<std::size_t>(k)].re * Cf{std::cos(a), std::sin(a)};
    }
    EXPECT_GT(PreambleCorrelation(h.data(), 0), 0.9f * expected);
}

TEST(Acquisition, EarlierEchoRule) {
    struct Case {
        int earlierAt;
        float earlierGain;
        int expected;
    };
    // The later copy, at 50, has gain 10.
    for (const Case& t : {Case{40, 8.0f, 40}, Case{40, 6.0f, 50}, Case{48, 9.0f, 50}}) {
        FrontEndChannel c;
        auto stream = SymbolStream(PreambleSymbols(2), kStart + 10, 4000);
        const auto early = SymbolStream(PreambleSymbols(2), kStart + (t.earlierAt - 40), 4000, 0.0, t.earlierGain, 2);
        for (std::size_t n = 0; n < stream.size(); ++n) stream[n] += early[n];
        EXPECT_EQ(StreamAndScan(c, stream, kStart, 40).position, t.expected) << "earlier copy at " << t.earlierAt;
    }
}

TEST(Acquisition, PeakRulesOnPreparedCorrelations) {
    // The scan first shifts the correlation history by 90; values put at 90 + i are then read
    // at i. With a silent history the 90 new correlations are 0.
    struct Value {
        int at;
        float v;
    };
    struct Case {
        const char* name;
        std::vector<Value> values;
        int position;
        float quality;  // negative: only "above 0" is checked
    };
    const float justBelow = std::nextafter(1e-7f, 0.0f);  // the largest float under 1e-7
    const std::vector<Case> cases = {
        {"single pair", {{40, 4}, {294, 2}, {167, 0.5f}}, 40, 4.0f},
        {"equal sums keep the first", {{30, 3}, {284, 3}, {157, 1}, {60, 3}, {314, 3}}, 30, 3.0f},
        {"earlier at exactly half is ignored", {{50, 5}, {304, 5}, {177, 1}, {20, 2.5f}, {274, 2.5f}}, 50, 5.0f},
        {"earlier above half is taken", {{50, 5}, {304, 5}, {147, 1}, {20, 2.5f}, {274, 2.6f}}, 20, 2.5f},
        {"earlier three samples before is taken", {{50, 5}, {304, 5}, {174, 1}, {47, 4}, {301, 4}}, 47, 4.0f},
        {"earlier two samples before is ignored", {{50, 5}, {304, 5}, {177, 1}, {48, 4}, {302, 4}}, 50, 5.0f},
        {"strongest earlier pair wins", {{50, 5}, {304, 5}, {139, 1}, {10, 3}, {264, 3}, {12, 4}, {266, 4}}, 12, 4.0f},
        {"off-peak at the float nearest 1e-7 still counts", {{40, 1}, {294, 1}, {167, 1e-7f}}, 40, -1.0f},
        {"off-peak under 1e-7 gives nothing", {{40, 1}, {294, 1}, {167, justBelow}}, 0, 0.0f},
        {"off-peak zero gives nothing", {{40, 1}, {294, 1}}, 0, 0.0f},
    };
    for (const Case& t : cases) {
        FrontEndChannel c;
        for (const Value& v : t.values) c.corrHistory[static_cast<std::size_t>(90 + v.at)] = v.v;
        const PreambleCandidate found = ScanPreamble(c);
        EXPECT_EQ(found.position, t.position) << t.name;
        if (t.quality >= 0.0f) {
            EXPECT_EQ(found.quality, t.quality) << t.name;
        } else {
            EXPECT_GT(found.quality, 0.0f) << t.name;
        }
    }
}

TEST(Acquisition, SilentHistoryGivesNothing) {
    FrontEndChannel c;
    const PreambleCandidate found = ScanPreamble(c);
    EXPECT_EQ(found.position, 0);
    EXPECT_EQ(found.quality, 0.0f);
}

TEST(Acquisition, FrequencyEstimateWithinAndBeyondItsRange) {
    for (double hz : {20.0, -30.0, 0.0, 55.0, 70.0}) {
        FrontEndChannel c;
        const auto stream = SymbolStream(PreambleSymbols(0), kStart, 4000, hz);
        StreamAndScan(c, stream, kStart, 40);
        const float estimate = FrequencyEstimate(c.history.data(), 40 + kProbeRunOffset);
        const double measured = -estimate * 3600.0 / (2.0 * std::numbers::pi);
        // Beyond 60 Hz the estimate wraps by 120 Hz.
        const double expected = hz > 60.0 ? hz - 120.0 : hz;
        EXPECT_NEAR(measured, expected, 0.5) << hz;
    }
}

TEST(Acquisition, EveryModeSequenceIsDetected) {
    for (int mode = 0; mode < kModeCount; ++mode) {
        FrontEndChannel c;
        const auto stream = SymbolStream(PreambleSymbols(mode), kStart, 4000);
        StreamAndScan(c, stream, kStart, 40);
        EXPECT_EQ(DetectMode(c.history.data(), 40 + kModeSequenceOffset), mode);
    }
    std::array<Cf, kHistoryLength> zeros{};
    EXPECT_EQ(DetectMode(zeros.data(), 100), 0);
}

TEST(Acquisition, TrainingOnACleanPreambleAgreesEverywhere) {
    FrontEndChannel c;
    const auto stream = SymbolStream(PreambleSymbols(5), kStart, 4000);
    StreamAndScan(c, stream, kStart, 40);
    c.derotatedCopy = c.history;
    Equaliser eq;
    EXPECT_EQ(TrainOnPreamble(eq, c, 40, 5), 127);
    EXPECT_EQ(c.dataPosition, 40 + kDataFrameOffset);
}

TEST(Acquisition, AFailedAttemptLeavesWhatTheNextAttemptSees) {
    // A history of noise: the attempt fails, possibly stopping early.
    FrontEndChannel noise;
    const auto noiseStream = SymbolStream({}, 0, 4000, 0.0, 1.0f, 9);
    StreamAndScan(noise, noiseStream, kStart, 40);
    noise.derotatedCopy = noise.history;
    Equaliser early;
    EqualiserReset(early);
    EXPECT_LT(TrainOnPreamble(early, noise, 40, 0), kAcquireAgreement);

    // The same attempt run to its end, by hand.
    Equaliser full;
    EqualiserReset(full);
    for (int k = 0; k < 2 * kSequenceLength; ++k)
        EqualiserTrain(full, noise.derotatedCopy.data(), 40 + 2 * k, kReferenceTables.RefA[static_cast<std::size_t>(k % 127)], 1);
    for (int i = kFeedForwardTaps; i < kEqualiserTaps; ++i)
        EXPECT_EQ(early.input[static_cast<std::size_t>(i)], full.input[static_cast<std::size_t>(i)]);

    // The next attempt, on a real preamble, trains to the same equaliser either way.
    FrontEndChannel good;
    StreamAndScan(good, SymbolStream(PreambleSymbols(3), kStart, 4000), kStart, 40);
    good.derotatedCopy = good.history;
    EXPECT_EQ(TrainOnPreamble(early, good, 40, 3), TrainOnPreamble(full, good, 40, 3));
    EXPECT_EQ(early.weights, full.weights);
}

}  // namespace
}  // namespace kavrik::modem
