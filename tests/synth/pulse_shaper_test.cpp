/*
 * Tests the root-raised-cosine pulse at 4 samples per symbol: its unit energy, its symmetry and
 * its near-zero intersymbol interference after matched filtering. It also checks the PulseShaper
 * output layout and roll-off validation. The last test checks that FrequencyShift followed by
 * Upconvert places a positive baseband offset above the 1440 Hz carrier, with no mirror image
 * below it.
 */
#include "tools/synth/pulse_shaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/synth/modulator.h"

namespace kavrik::synth {
namespace {

TEST(PulseShaper, RootRaisedCosineHasUnitEnergyAndNoIsiAfterMatchedFiltering) {
    for (const double rolloff : {0.2, 0.31, 0.5, 1.0}) {
        const std::vector<float> h = RootRaisedCosine(rolloff, 4, 8);
        // 65 taps means 32 samples, or 8 symbols, on each side of the centre tap.
        ASSERT_EQ(h.size(), 65u);
        double energy = 0.0;
        for (const float v : h) energy += static_cast<double>(v) * v;
        EXPECT_NEAR(energy, 1.0, 1e-6) << "roll-off " << rolloff;
        for (std::size_t i = 0; i < h.size(); ++i) EXPECT_FLOAT_EQ(h[i], h[h.size() - 1 - i]);

        // Raised cosine = h * h, sampled at the symbol instants.
        const int n = static_cast<int>(h.size());
        for (int m = -8; m <= 8; ++m) {
            double r = 0.0;
            for (int i = 0; i < n; ++i) {
                // A shift of 4m samples is m symbols, so r samples the raised cosine at symbol
                // instants.
                const int j = i + 4 * m;
                if (j >= 0 && j < n) r += static_cast<double>(h[static_cast<std::size_t>(i)]) * h[static_cast<std::size_t>(j)];
            }
            if (m == 0) {
                EXPECT_NEAR(r, 1.0, 1e-6);
            } else {
                // The filter is truncated, so off-centre lags are only near zero, within 0.01.
                EXPECT_LT(std::abs(r), 0.01) << "roll-off " << rolloff << " lag " << m << " symbols";
            }
        }
    }
}

TEST(PulseShaper, SymbolsSitOnEveryFourthSampleAfterTheLeadIn) {
    const PulseShaper shaper;
    EXPECT_EQ(shaper.TailSamples(), 32);
    const std::vector<Cf> symbols{{0.1f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, -0.1f}};
    const std::vector<Cf> out = shaper.Shape(symbols);
    ASSERT_EQ(out.size(), shaper.SampleCount(4));
    // Four symbols at 4 samples each, plus 64 = 2 × 32 tail samples.
    ASSERT_EQ(out.size(), 4u * 4 + 64);
    const std::vector<float>& h = shaper.Taps();
    for (std::size_t n = 0; n < out.size(); ++n) {
        // Output sample n holds symbol k's tap h[n − 4k]. Symbol 0 adds 0.1·h[n] to the real part,
        // and symbol 3, starting at sample 12, adds −0.1·h[n − 12] to the imaginary part.
        const float a = n < h.size() ? h[n] : 0.0f;
        const float b = n >= 12 && n - 12 < h.size() ? h[n - 12] : 0.0f;
        EXPECT_FLOAT_EQ(out[n].re, 0.1f * a) << n;
        EXPECT_FLOAT_EQ(out[n].im, -0.1f * b) << n;
    }
}

TEST(PulseShaper, RejectsRolloffOutsideZeroToOne) {
    EXPECT_THROW(PulseShaper(-0.1), std::invalid_argument);
    EXPECT_THROW(PulseShaper(1.5), std::invalid_argument);
    // NaN must be rejected too.
    EXPECT_THROW(PulseShaper(std::nan("")), std::invalid_argument);
}

// Power of a single DFT bin at hz, normalised by N², so a cosine of amplitude A gives (A/2)².
double PowerAt(const std::vector<float>& audio, double hz) {
    double re = 0.0, im = 0.0;
    for (std::size_t n = 0; n < audio.size(); ++n) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(n) / 7200.0;
        re += audio[n] * std::cos(phase);
        im -= audio[n] * std::sin(phase);
    }
    return (re * re + im * im) / static_cast<double>(audio.size() * audio.size());
}

TEST(Modulator, OffsetAboveTheCarrierLandsAboveItInTheAudio) {
    struct Case {
        double offset;
        double lands;
        double mirror;
    };
    // With the 1440 Hz carrier, +25 Hz lands at 1465 Hz with its mirror at 1415 Hz, and +300 Hz
    // lands at 1740 Hz with its mirror at 1140 Hz.
    const Case cases[] = {{25.0, 1465.0, 1415.0}, {-25.0, 1415.0, 1465.0}, {300.0, 1740.0, 1140.0}};
    for (const Case& c : cases) {
        std::vector<Cf> tone(7200, Cf{0.5f, 0.0f});
        FrequencyShift(tone, c.offset, 1234);
        const std::vector<float> audio = Upconvert(tone);
        // cos at the tone's frequency: amplitude 0.5 splits into 0.25 on each side of 0 Hz.
        EXPECT_NEAR(PowerAt(audio, c.lands), 0.0625, 1e-4) << c.offset;
        // Nearly no power at the mirror frequency means the upconversion keeps only one sideband.
        EXPECT_LT(PowerAt(audio, c.mirror), 1e-8) << c.offset;
    }
}

}  // namespace
}  // namespace kavrik::synth
