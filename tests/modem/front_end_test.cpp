#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>

#include "modem/acquisition.h"
#include "modem/enhanced_receiver.h"
#include "modem/front_end.h"

namespace kavrik::modem {
namespace {

std::array<FrontEndChannel, kChannelCount> FreshChannels() {
    std::array<FrontEndChannel, kChannelCount> channels{};
    FrontEndReset(channels);
    return channels;
}

void FeedTone(std::array<FrontEndChannel, kChannelCount>& channels, double hz, double amplitude, int blocks, long& n) {
    SampleBlock block;
    for (int b = 0; b < blocks; ++b) {
        for (auto& x : block)
            x = static_cast<float>(amplitude * std::cos(2.0 * std::numbers::pi * hz * static_cast<double>(n++) / 7200.0));
        for (auto& c : channels) FrontEndProcess(c, block);
    }
}

// Mean phase step per 3600-Hz sample over the 90 newest history samples, in hertz.
double MeasuredFrequency(const FrontEndChannel& c) {
    double re = 0, im = 0;
    for (int k = kHistoryNewest; k + 1 < kHistoryLength; ++k) {
        const Cf a = c.history[static_cast<std::size_t>(k + 1)], b = c.history[static_cast<std::size_t>(k)];
        re += a.re * b.re + a.im * b.im;
        im += a.im * b.re - a.re * b.im;
    }
    return std::atan2(im, re) * 3600.0 / (2.0 * std::numbers::pi);
}

TEST(FrontEnd, MixerIncrementsAndFilterTaps) {
    // The increments are 2 pi f / 7200 rounded to float, to the last bit.
    const double hz[] = {1390, 1440, 1490};
    const float increments[] = {1.2130038738250732f, 1.2566370964050293f, 1.3002703189849854f};
    auto channels = FreshChannels();
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(channels[static_cast<std::size_t>(c)].mixerIncrement, increments[c]);
        EXPECT_EQ(increments[c], static_cast<float>(2.0 * std::numbers::pi * hz[c] / 7200.0));
        EXPECT_EQ(channels[static_cast<std::size_t>(c)].levelPower, 1.0f);
    }
    // Taps 0..21 as designed; 22..42 mirror 20..0.
    const float taps[22] = {0.00497188512f, -0.00126661255f,  -0.00312350458f, -0.00364037184f, -0.00157300767f, 0.00169473456f,
                            0.00288086478f, -0.000161386677f, -0.00555715989f, -0.00781965535f, -0.00222841883f, 0.00970143173f,
                            0.0188374557f,  0.0139434021f,    -0.00848191231f, -0.0370519236f,  -0.0482413322f,  -0.0195024312f,
                            0.0544130839f,  0.153213233f,     0.238102049f,    0.271554589f};
    for (int t = 0; t < kDecimationTaps; ++t) {
        EXPECT_EQ(kDecimationFilter[static_cast<std::size_t>(t)], kDecimationFilter[static_cast<std::size_t>(42 - t)]);
        EXPECT_EQ(kDecimationFilter[static_cast<std::size_t>(t)], taps[t <= 21 ? t : 42 - t]) << t;
    }
    const double sum = std::accumulate(kDecimationFilter.begin(), kDecimationFilter.end(), 0.0);
    EXPECT_NEAR(sum, 0.98978, 1e-5);
}

TEST(FrontEnd, DecimationFilterResponse) {
    // Gain in dB at f hertz (7200 samples/s), relative to the gain at 0 Hz.
    auto gainDb = [](double hz) {
        double re = 0, im = 0;
        for (int t = 0; t < kDecimationTaps; ++t) {
            const double a = 2.0 * std::numbers::pi * hz * t / 7200.0;
            re += kDecimationFilter[static_cast<std::size_t>(t)] * std::cos(a);
            im -= kDecimationFilter[static_cast<std::size_t>(t)] * std::sin(a);
        }
        const double dc = std::accumulate(kDecimationFilter.begin(), kDecimationFilter.end(), 0.0);
        return 20.0 * std::log10(std::hypot(re, im) / dc);
    };
    for (double hz = 0; hz <= 600; hz += 50) EXPECT_NEAR(gainDb(hz), 0.0, 0.2) << hz;
    EXPECT_NEAR(gainDb(1000), -6.0, 0.5);
    for (double hz = 1200; hz <= 3600; hz += 25) EXPECT_LT(gainDb(hz), -32.0) << hz;
}

TEST(FrontEnd, ToneAt1440LandsAtZeroInMiddleChannelAndFiftyHertzAside) {
    auto channels = FreshChannels();
    long n = 0;
    FeedTone(channels, 1440.0, 0.5, 40, n);
    EXPECT_NEAR(MeasuredFrequency(channels[0]), 50.0, 0.5);
    EXPECT_NEAR(MeasuredFrequency(channels[1]), 0.0, 0.5);
    EXPECT_NEAR(MeasuredFrequency(channels[2]), -50.0, 0.5);
    // A constant phasor in channel 1: steady magnitude over the newest samples.
    float lo = 1e9f, hi = 0.0f;
    for (int k = kHistoryNewest; k < kHistoryLength; ++k) {
        const float m = std::sqrt(Norm(channels[1].history[static_cast<std::size_t>(k)]));
        lo = std::min(lo, m);
        hi = std::max(hi, m);
    }
    EXPECT_GT(lo, 0.5f);
    EXPECT_LT(hi - lo, 0.02f * hi);
}

// A unit impulse as the first sample of a fresh channel (mixer phase 0, level 1) lands as
// work sample 180; history sample 1152 + k sums work samples 2k .. 2k + 42, so the impulse shows
// as tap 180 - 2k in the newest samples, then moves 90 down while the next block's first output
// sees it through tap 0.
TEST(FrontEnd, AnImpulseShowsWhereEachOutputSampleLooks) {
    auto channels = FreshChannels();
    FrontEndChannel& c = channels[1];
    SampleBlock block{};
    block[0] = 1.0f;
    FrontEndProcess(c, block);
    const auto expect = [&](int shift, const char* when) {
        for (int n = 0; n < kHistoryLength; ++n) {
            const int k = n + shift - kHistoryNewest;  // output index within the impulse's block
            const int t = 180 - 2 * k;
            const float want = k >= 0 && t >= 0 && t < kDecimationTaps ? kDecimationFilter[static_cast<std::size_t>(t)] : 0.0f;
            ASSERT_EQ(c.history[static_cast<std::size_t>(n)].re, want) << when << " at " << n;
            ASSERT_EQ(c.history[static_cast<std::size_t>(n)].im, 0.0f) << when << " at " << n;
        }
    };
    expect(0, "first block");
    block[0] = 0.0f;
    FrontEndProcess(c, block);
    // In the second block the impulse is work sample 0: the new output 0 (k = 90) sees it
    // through tap 0.
    expect(90, "second block");
}

TEST(FrontEnd, ConstantAmplitudeSettlesToUnitMagnitude) {
    auto channels = FreshChannels();
    SampleBlock block;
    block.fill(0.3f);
    for (int b = 0; b < 20; ++b) FrontEndProcess(channels[1], block);
    for (int i = kBlockSamples; i < 2 * kBlockSamples; ++i)
        EXPECT_NEAR(std::sqrt(Norm(channels[1].workBuffer[static_cast<std::size_t>(i)])), 1.0f, 1e-4f);
}

TEST(FrontEnd, DigitalSilenceThenSignalStaysFinite) {
    auto channels = FreshChannels();
    SampleBlock silence{};
    for (int b = 0; b < 400; ++b)  // 10 s of exact zeros
        for (auto& c : channels) FrontEndProcess(c, silence);
    EXPECT_GE(channels[0].levelPower, kMinLevelPower);
    long n = 0;
    FeedTone(channels, 1450.0, 0.001, 4, n);
    for (const auto& c : channels) {
        for (const Cf& z : c.history) ASSERT_TRUE(std::isfinite(z.re) && std::isfinite(z.im));
        for (const Cf& z : c.workBuffer) ASSERT_TRUE(std::isfinite(z.re) && std::isfinite(z.im));
    }
}

TEST(FrontEnd, DerotateRunsContinuouslyAndWraps) {
    FrontEndChannel c;
    c.derotPhase = 1.0f;
    SetDerotIncrement(c, 0.0f);
    const Cf in[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    Cf out[2];
    Derotate(c, in, out, 2);
    // Increment 0: a constant phasor e^(-j 1).
    EXPECT_FLOAT_EQ(out[0].re, std::cos(1.0f));
    EXPECT_FLOAT_EQ(out[0].im, -std::sin(1.0f));
    EXPECT_FLOAT_EQ(out[1].re, std::sin(1.0f));
    EXPECT_FLOAT_EQ(out[1].im, std::cos(1.0f));
    EXPECT_EQ(c.derotPhase, 1.0f);

    // One step from `from`: at or beyond +-2 pi the phase moves by 2 pi (in double, rounded
    // once). The float 6.2831855 lies just above 2 pi, so it wraps to a small positive phase.
    struct Step {
        float from, increment, to;
    };
    const double twoPi = 2.0 * std::numbers::pi;
    const auto wrapped = [&](double phase) { return static_cast<float>(phase); };
    for (const Step& t : {Step{6.0f, 0.5f, wrapped(6.5 - twoPi)}, Step{-6.0f, -0.5f, wrapped(-6.5 + twoPi)},
                          Step{6.0f, kTwoPi - 6.0f, wrapped(static_cast<double>(kTwoPi) - twoPi)},
                          Step{-6.0f, 6.0f - kTwoPi, wrapped(twoPi - static_cast<double>(kTwoPi))}, Step{6.0f, 0.28f, 6.28f},
                          Step{-6.0f, -0.28f, -6.28f}}) {
        FrontEndChannel w;
        w.derotPhase = t.from;
        SetDerotIncrement(w, t.increment);
        Cf z{1.0f, 0.0f};
        Derotate(w, &z, &z, 1);
        EXPECT_EQ(w.derotPhase, t.to) << t.from << " + " << t.increment;
    }

    // Two calls on consecutive samples equal one call on all of them; the phase stays in range.
    for (float increment : {2.5f, -2.5f}) {
        FrontEndChannel a, b;
        SetDerotIncrement(a, increment);
        SetDerotIncrement(b, increment);
        std::array<Cf, 100> x{}, whole{}, parts{};
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = {static_cast<float>(i % 7), 1.0f};
        Derotate(a, x.data(), whole.data(), 100);
        Derotate(b, x.data(), parts.data(), 37);
        Derotate(b, x.data() + 37, parts.data() + 37, 63);
        EXPECT_EQ(a.derotPhase, b.derotPhase);
        EXPECT_LT(std::fabs(a.derotPhase), kTwoPi);
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(whole[i], parts[i]);
    }
}

// Every instruction-set path filters and correlates bit for bit as the baseline one (the
// exact receiver must find the same preambles on any processor); both run whatever this
// machine would choose.
TEST(FrontEnd, EveryInstructionSetPathFiltersAndScansBitForBitAsTheBaseline) {
    if (!SimdPathAvailable(SimdPath::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(31);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    auto baseline = std::make_unique<std::array<FrontEndChannel, kChannelCount>>();
    auto fast = std::make_unique<std::array<FrontEndChannel, kChannelCount>>();
    FrontEndReset(*baseline);
    FrontEndReset(*fast);
    SampleBlock block;
    for (int b = 0; b < 40; ++b) {
        for (auto& x : block) x = noise(rng);
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            FrontEndProcessOn(SimdPath::Baseline, (*baseline)[c], block);
            FrontEndProcessOn(SimdPath::Avx2, (*fast)[c], block);
            const PreambleCandidate p = ScanPreambleOn(SimdPath::Baseline, (*baseline)[c]);
            const PreambleCandidate q = ScanPreambleOn(SimdPath::Avx2, (*fast)[c]);
            ASSERT_EQ(p.position, q.position) << "block " << b;
            ASSERT_EQ(0, std::memcmp(&p.quality, &q.quality, sizeof p.quality)) << "block " << b;
            ASSERT_EQ(0, std::memcmp((*baseline)[c].history.data(), (*fast)[c].history.data(), sizeof(*baseline)[c].history));
            ASSERT_EQ(0, std::memcmp((*baseline)[c].corrHistory.data(), (*fast)[c].corrHistory.data(),
                                     sizeof(*baseline)[c].corrHistory));
        }
    }
}

// A channel that skipped blocks while the enhanced receiver decoded a burst on another, then ran
// again for the burst's last kCatchUpBlocks, holds the history, level and phases of one that ran
// throughout, bit for bit: the search after a burst sees what it would have seen. Digital
// silence before the skip and a loud signal after it leave the level control's state at the
// restart as far from where it should be as it gets. The channels that run are processed side by
// side (one, two or three at a time), the others one by one: the same bits either way.
TEST(FrontEnd, ChannelsThatSkippedBlocksCatchUpExactly) {
    std::mt19937 rng(37);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    auto throughout = std::make_unique<std::array<FrontEndChannel, kChannelCount>>();
    auto skipping = std::make_unique<std::array<FrontEndChannel, kChannelCount>>();
    FrontEndReset(*throughout);
    FrontEndReset(*skipping);
    std::array<FrontEndChannel, 2> outerThroughout{}, outerSkipping{};
    std::array<ShiftedFrontEnd, 2> shiftThroughout{}, shiftSkipping{};
    for (int i = 0; i < 2; ++i) {
        ShiftedFrontEndReset(shiftThroughout[static_cast<std::size_t>(i)], i == 0 ? -1 : 1);
        ShiftedFrontEndReset(shiftSkipping[static_cast<std::size_t>(i)], i == 0 ? -1 : 1);
    }
    SampleBlock block;
    for (int b = 0; b < 100; ++b) {
        const float gain = b >= 20 ? 30.0f : 0.0f;
        for (auto& x : block) x = gain * noise(rng);
        const bool skip = b >= 20 && b < 100 - kCatchUpBlocks;
        // Channel 1 (the middle one) runs throughout, channel 2 again from block 60.
        FrontEndChannel* run[kChannelCount];
        int running = 0;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            FrontEndProcess((*throughout)[c], block);
            if (skip && (c == 0 || (c == 2 && b < 60)))
                FrontEndSkip((*skipping)[c]);
            else
                run[running++] = &(*skipping)[c];
        }
        FrontEndProcessChannels(run, running, block);
        for (std::size_t i = 0; i < 2; ++i) {
            FrontEndProcessShifted(outerThroughout[i], shiftThroughout[i], (*throughout)[1]);
            if (skip)
                FrontEndSkipShifted(shiftSkipping[i]);
            else
                FrontEndProcessShifted(outerSkipping[i], shiftSkipping[i], (*skipping)[1]);
        }
    }
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        const auto& a = (*throughout)[c];
        const auto& b = (*skipping)[c];
        EXPECT_EQ(0, std::memcmp(a.history.data(), b.history.data(), sizeof a.history)) << "channel " << c;
        EXPECT_EQ(0, std::memcmp(&a.levelPower, &b.levelPower, sizeof a.levelPower)) << "channel " << c;
        EXPECT_EQ(0, std::memcmp(&a.mixerPhase, &b.mixerPhase, sizeof a.mixerPhase)) << "channel " << c;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(
            0, std::memcmp(outerThroughout[i].history.data(), outerSkipping[i].history.data(), sizeof outerThroughout[i].history))
            << "outer " << i;
        EXPECT_EQ(shiftThroughout[i].next, shiftSkipping[i].next) << "outer " << i;
    }
}

}  // namespace
}  // namespace kavrik::modem
