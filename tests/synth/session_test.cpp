/*
 * Checks the synthesizer session from request to audio. Bursts are queued with AddBurst, which
 * checks them, and Render turns them into one audio buffer. Render also reports the gain it used,
 * the count of clipped samples and one PlacedBurst per request, in the order they were added. Each
 * test compares Render's output with hand-computed layout numbers, with the reference receiver, or
 * with a second session that differs in one setting.
 */
#include "tools/synth/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "modem/burst_mode.h"
#include "reference_receiver.h"
#include "tools/synth/burst_encoder.h"
#include "tools/synth/pcm.h"
#include "tools/synth/random_streams.h"

namespace kavrik::synth {
namespace {

// Random payload one byte short of the mode's byte count, the same for the same seed.
std::vector<std::uint8_t> Payload(int mode, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    const auto& m = modem::kBurstModes[static_cast<std::size_t>(mode)];
    return RandomBytes(static_cast<std::size_t>(m.bytes - 1), rng);
}

TEST(Session, BurstsAreLaidOutAfterTheirGapsWithFilterTails) {
    for (int mode = 0; mode < modem::kModeCount; ++mode) {
        const auto& m = modem::kBurstModes[static_cast<std::size_t>(mode)];
        Session session(SynthesisOptions{}, ChannelOptions{}, 1);
        session.AddBurst({mode, {0x12, 0x34}, 0.0, 0.5});
        session.AddBurst({4, {}, 100.0, 0.25});
        const SynthesisResult r = session.Render();
        ASSERT_EQ(r.bursts.size(), 2u);
        // A burst has 531 symbols plus 45 per frame, four samples each, plus 64 samples of filter
        // tail; mode 4, taken here to have 72 frames, gives 3771 symbols and 15084 + 64 = 15148
        // samples.
        const std::size_t length = static_cast<std::size_t>(531 + m.frames * 45) * 4 + 64;
        const std::size_t length4 = static_cast<std::size_t>(531 + 72 * 45) * 4 + 64;
        // The gap values 0.5 and 0.25 give 3600 and 1800 samples. The first symbol sits 32 samples
        // in, half of the 64-sample tail allowance.
        EXPECT_EQ(r.bursts[0].startSample, 3600u);
        EXPECT_EQ(r.bursts[0].firstSymbolSample, 3632u);
        EXPECT_EQ(r.bursts[0].sampleCount, length) << "mode " << mode;
        EXPECT_EQ(r.bursts[0].symbolCount, 531 + m.frames * 45);
        EXPECT_EQ(r.bursts[1].startSample, 3600 + length + 1800);
        EXPECT_EQ(r.bursts[1].sampleCount, length4);
        // The leading gap, both bursts, the second gap, and 1800 samples after the last burst.
        EXPECT_EQ(r.audio.size(), 3600 + length + 1800 + length4 + 1800);
        // Without noise, the gaps are silent.
        EXPECT_TRUE(std::all_of(r.audio.begin(), r.audio.begin() + 3600, [](float x) { return x == 0.0f; }));
        EXPECT_TRUE(std::all_of(r.audio.end() - 1800, r.audio.end(), [](float x) { return x == 0.0f; }));
    }
}

// Each mode is rendered at its own offset and rolloff and then demodulated with the same settings.
// Every symbol, preamble included, must be within 0.005 of what BurstSymbols sends, and the
// decoded bytes must match the payload.
TEST(Session, ReferenceReceiverRecoversSymbolsAndBytesFromTheAudio) {
    struct Case {
        int mode;
        double offsetHz;
        double rolloff;
    };
    // Offsets stay inside the band limits tested in RejectsBadRequests; for example, 200 Hz at
    // rolloff 0.31 reaches 1440 + 200 + 1179 = 2819 Hz.
    const Case cases[] = {{0, 0.0, 0.31}, {1, 25.0, 0.31},  {2, -150.0, 0.2}, {3, 60.0, 0.31},
                          {4, 0.0, 0.5},  {5, -25.0, 0.31}, {6, 200.0, 0.31}, {7, 0.0, 0.35}};
    for (const Case& c : cases) {
        SynthesisOptions options;
        options.rolloff = c.rolloff;
        Session session(options, ChannelOptions{}, 1);
        const std::vector<std::uint8_t> bytes = Payload(c.mode, 100 + static_cast<std::uint64_t>(c.mode));
        session.AddBurst({c.mode, bytes, c.offsetHz, 0.3});
        const SynthesisResult r = session.Render();
        const PlacedBurst& b = r.bursts.at(0);
        const std::vector<Cf> sent = BurstSymbols(c.mode, bytes);
        // Dividing by r.gain undoes Render's level scaling, so the result is comparable with the
        // unscaled symbols.
        const std::vector<Cf> got =
            testing::DemodulateSymbols(r.audio, b.firstSymbolSample, b.symbolCount, c.offsetHz, r.gain, c.rolloff);
        ASSERT_EQ(got.size(), sent.size());
        float worst = 0.0f;
        for (std::size_t k = 0; k < sent.size(); ++k) worst = std::max(worst, std::sqrt(modem::Norm(got[k] - sent[k])));
        EXPECT_LT(worst, 0.005f) << "mode " << c.mode;  // symbols have amplitude 0.1
        std::vector<std::uint8_t> expected = bytes;
        // The decoder returns the mode's full byte count, and the byte Payload left out is
        // expected to come back as zero.
        expected.push_back(0);
        EXPECT_EQ(testing::DecodeBurstSymbols(c.mode, got), expected) << "mode " << c.mode;
    }
}

// The same bursts and seed are rendered with and without noise. Each render is divided by its own
// gain, so their difference is the noise alone. The noise power is averaged over the whole file,
// while the signal power is averaged over the symbol spans only.
TEST(Session, NoiseMeasuresAtTheRequestedSnrInThreeKilohertz) {
    for (const double snr : {-5.0, 0.0, 10.0, 20.0}) {
        const std::vector<BurstRequest> bursts{{2, Payload(2, 1), 0.0, 0.2}, {5, Payload(5, 2), 40.0, 0.4}};
        Session clean(SynthesisOptions{}, ChannelOptions{}, 9);
        Session noisy(SynthesisOptions{}, ChannelOptions{snr, std::nullopt}, 9);
        for (const BurstRequest& b : bursts) {
            clean.AddBurst(b);
            noisy.AddBurst(b);
        }
        const SynthesisResult c = clean.Render();
        const SynthesisResult n = noisy.Render();
        ASSERT_EQ(c.audio.size(), n.audio.size());
        double noise = 0.0;
        for (std::size_t i = 0; i < c.audio.size(); ++i) {
            const double d = n.audio[i] / n.gain - c.audio[i] / c.gain;
            noise += d * d;
        }
        noise /= static_cast<double>(c.audio.size());
        double signal = 0.0;
        std::size_t count = 0;
        for (const PlacedBurst& b : c.bursts) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(b.symbolCount) * 4; ++i) {
                const double x = c.audio[b.firstSymbolSample + i] / c.gain;
                signal += x * x;
                ++count;
            }
        }
        signal /= static_cast<double>(count);
        // The per-sample noise fills 0..3600 Hz, so 3000/3600 of it lies in 3 kHz. For example,
        // signal 0.01 and noise 0.001 give 10·log10(0.01 / 0.000833) ≈ 10.8 dB.
        EXPECT_NEAR(10.0 * std::log10(signal / (noise * 3000.0 / 3600.0)), snr, 0.3) << snr;
        EXPECT_EQ(n.clippedSamples, 0u);
    }
}

// In Peak mode the peak lands at 0.5 with default options, and the gain field is ignored. Fixed
// mode keeps the given gain exactly; at 100 samples pass full scale, stay at or below
// kPcmFullScale and are counted in clippedSamples.
TEST(Session, LevelIsPeakNormalisedOrFixedWithClippingCounted) {
    const std::vector<BurstRequest> bursts{{0, {1, 2, 3}, 0.0, 0.1}};
    struct Case {
        LevelMode level;
        double gain;
        bool clips;
    };
    for (const Case& c :
         {Case{LevelMode::Peak, 0.0, false}, Case{LevelMode::Fixed, 1.0, false}, Case{LevelMode::Fixed, 100.0, true}}) {
        SynthesisOptions options;
        options.level = c.level;
        options.gain = c.gain;
        Session session(options, ChannelOptions{-5.0, std::nullopt}, 3);
        for (const BurstRequest& b : bursts) session.AddBurst(b);
        const SynthesisResult r = session.Render();
        float peak = 0.0f;
        for (const float x : r.audio) peak = std::max(peak, std::abs(x));
        EXPECT_LE(peak, kPcmFullScale);
        if (c.level == LevelMode::Peak) {
            EXPECT_NEAR(peak, 0.5f, 1e-6f);
        } else {
            EXPECT_DOUBLE_EQ(r.gain, c.gain);
        }
        EXPECT_EQ(r.clippedSamples > 0, c.clips) << c.gain;
    }
}

TEST(Session, SameSeedGivesTheSameAudioAndAnotherSeedDiffers) {
    const std::vector<BurstRequest> bursts{{4, {0xAB, 0xCD}, 25.0, 0.2}, {6, {0x01}, -40.0, 0.1}};
    const ChannelOptions channel{15.0, PresetProfile(ChannelPreset::Poor)};
    // Noise and the Poor profile draw from the seed, so seed 77 repeats exactly and 78 changes the
    // audio.
    const std::vector<float> a = SynthesizeBursts(bursts, channel, 77);
    EXPECT_EQ(a, SynthesizeBursts(bursts, channel, 77));
    EXPECT_NE(a, SynthesizeBursts(bursts, channel, 78));
    // A clean channel has nothing random in it.
    EXPECT_EQ(SynthesizeBursts(bursts, ChannelOptions{}, 1), SynthesizeBursts(bursts, ChannelOptions{}, 2));
    for (const float x : a) ASSERT_TRUE(x >= -1.0f && x < 1.0f);
}

// Mode 8 is past the last mode; 406 bytes is refused for mode 0 and 68 bytes for mode 6, and so is
// a negative gap.
TEST(Session, RejectsBadRequests) {
    Session session(SynthesisOptions{}, ChannelOptions{}, 1);
    EXPECT_THROW(session.AddBurst({8, {}, 0.0, 0.0}), std::invalid_argument);
    EXPECT_THROW(session.AddBurst({0, std::vector<std::uint8_t>(406), 0.0, 0.0}), std::invalid_argument);
    EXPECT_THROW(session.AddBurst({6, std::vector<std::uint8_t>(68), 0.0, 0.0}), std::invalid_argument);
    EXPECT_THROW(session.AddBurst({0, {}, 0.0, -0.1}), std::invalid_argument);
    // The band, 900 * 1.31 Hz either side of 1440 Hz + offset, must fit in 0..3600 Hz.
    EXPECT_THROW(session.AddBurst({0, {}, -262.0, 0.0}), std::invalid_argument);
    EXPECT_THROW(session.AddBurst({0, {}, 982.0, 0.0}), std::invalid_argument);
    // At the default rolloff the half band is 900 × 1.31 = 1179 Hz. Offset -261 puts the low edge
    // at 1440 - 261 - 1179 = 0 Hz, and 981 puts the high edge at 3600 Hz.
    EXPECT_NO_THROW(session.AddBurst({0, {}, -261.0, 0.0}));
    EXPECT_NO_THROW(session.AddBurst({0, {}, 981.0, 0.0}));
    SynthesisOptions loud;
    loud.peak = 1.5;
    // A peak of 1.5 is refused by the constructor itself.
    EXPECT_THROW(Session(loud, ChannelOptions{}, 1), std::invalid_argument);
}

}  // namespace
}  // namespace kavrik::synth
