/*
 * Tests the channel simulation at 7200 samples per second. It checks that AWGN is scaled to an SNR
 * measured in 3 kHz, that the Watterson presets and fading taps have the right power and Doppler
 * spectrum, and that the fractional-delay filter and two-path response are correct. It also checks
 * that ApplyChannel is reproducible from its seed. Statistical checks use long runs, fixed seeds
 * and loose tolerances.
 */
#include "tools/synth/channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>

#include "tools/synth/awgn.h"
#include "tools/synth/watterson.h"

namespace kavrik::synth {
namespace {

// Adds unit-variance complex noise to zeros, so the same seed always gives the same vector.
std::vector<Cf> WhiteNoise(std::size_t count, std::uint64_t seed) {
    std::vector<Cf> x(count);
    NoiseSource(seed).Add(x, 1.0);
    return x;
}

// Average squared magnitude per sample; an empty vector gives 0/0, which is NaN.
double MeanPower(const std::vector<Cf>& x) {
    double sum = 0.0;
    for (const Cf& v : x) sum += modem::Norm(v);
    return sum / static_cast<double>(x.size());
}

TEST(Awgn, NoiseVarianceGivesTheRequestedSnrInThreeKilohertz) {
    // Real noise of variance v/2 over 0..3600 Hz puts 5/6 of it in 3 kHz; real signal power is P/2.
    EXPECT_NEAR(NoiseVarianceForSnr(0.6, 10.0), 0.6 / (10.0 * 5.0 / 6.0), 1e-12);
    // Noise variance 0.6 times 5/6 is 0.5, equal to the signal power 0.5, so the expected SNR is 0
    // dB.
    EXPECT_NEAR(SnrIn3kHzDb(0.5, 0.6), 10.0 * std::log10(0.5 / 0.5), 1e-12);

    std::vector<Cf> x(200000);
    NoiseSource(5).Add(x, 2.0);
    // Over 200000 samples, the mean power should land close to the requested variance of 2.
    EXPECT_NEAR(MeanPower(x), 2.0, 0.03);
    double cross = 0.0;
    for (const Cf& v : x) cross += static_cast<double>(v.re) * v.im;
    EXPECT_NEAR(cross / static_cast<double>(x.size()), 0.0, 0.01);  // circular: re and im independent
}

TEST(Watterson, PresetsFollowTheStandardHfChannels) {
    struct Case {
        const char* name;
        double delayMs;
        double spreadHz;
    };
    // Each case gives a preset name, its path delay in milliseconds and its Doppler spread in Hz.
    const Case cases[] = {{"good", 0.5, 0.1}, {"moderate", 1.0, 0.5}, {"poor", 2.0, 1.0}, {"flutter", 0.5, 10.0}};
    for (const Case& c : cases) {
        const auto preset = ParseChannelPreset(c.name);
        ASSERT_TRUE(preset.has_value()) << c.name;
        const auto profile = PresetProfile(*preset);
        ASSERT_TRUE(profile.has_value()) << c.name;
        EXPECT_DOUBLE_EQ(profile->delaySeconds * 1e3, c.delayMs) << c.name;
        EXPECT_DOUBLE_EQ(profile->spreadHz, c.spreadHz) << c.name;
    }
    // "none" parses to a preset that has no fading profile, while an unknown name does not parse
    // at all.
    EXPECT_FALSE(PresetProfile(*ParseChannelPreset("none")).has_value());
    EXPECT_FALSE(ParseChannelPreset("stormy").has_value());
}

TEST(Watterson, TapGainsHaveUnitPowerAndAGaussianDopplerSpectrum) {
    // Autocorrelation of a Gaussian spectrum with sigma = spread / 2: exp(-2 pi^2 sigma^2 tau^2).
    struct Case {
        double spreadHz;
        double seconds;
    };
    // Run lengths cover many correlation times: 10 Hz gives sigma 5 and 200 s of 0.2 s units, and
    // 1 Hz gives sigma 0.5 and 1500 s of 2 s units.
    for (const Case c : {Case{10.0, 200.0}, Case{1.0, 1500.0}}) {
        FadingTap tap(c.spreadHz, 21);
        const std::vector<Cf> g = tap.Next(static_cast<std::size_t>(c.seconds * 7200));
        const double power = MeanPower(g);
        EXPECT_NEAR(power, 1.0, 0.1) << c.spreadHz;
        const double sigma = c.spreadHz / 2.0;
        for (const double tauSigma : {0.1, 0.2, 0.3}) {  // tau in units of 1/sigma
            // For example, at 10 Hz spread and tauSigma 0.1, the lag is 0.1 / 5 × 7200 = 144
            // samples.
            const auto lag = static_cast<std::size_t>(std::lround(tauSigma / sigma * 7200));
            double sum = 0.0;
            // This sums the real part of the lagged autocorrelation, which is then normalised by
            // the pair count and the mean power.
            for (std::size_t n = 0; n + lag < g.size(); ++n) sum += (g[n + lag] * modem::Conj(g[n])).re;
            const double r = sum / static_cast<double>(g.size() - lag) / power;
            // At tauSigma 0.1 this is exp(-2π²·0.01), about 0.82.
            const double expected = std::exp(-2.0 * std::numbers::pi * std::numbers::pi * tauSigma * tauSigma);
            EXPECT_NEAR(r, expected, 0.08) << "spread " << c.spreadHz << " tau*sigma " << tauSigma;
        }
    }
}

TEST(Watterson, AveragePowerGainIsOne) {
    for (const auto preset : {ChannelPreset::Flutter, ChannelPreset::Poor}) {
        // The Poor preset fades more slowly than Flutter, so it needs a longer run to average over
        // enough fades.
        const double seconds = preset == ChannelPreset::Flutter ? 60.0 : 400.0;
        const std::vector<Cf> in = WhiteNoise(static_cast<std::size_t>(seconds * 7200), 2);
        WattersonChannel channel(*PresetProfile(preset), 99);
        EXPECT_NEAR(MeanPower(channel.Apply(in)) / MeanPower(in), 1.0, 0.1) << static_cast<int>(preset);
    }
}

TEST(Watterson, FractionalDelayFilterDelaysByTheGivenSamples) {
    // 3.6, 7.2 and 14.4 samples are the 0.5, 1 and 2 ms preset delays at 7.2 samples per
    // millisecond; 5.0 checks a whole-sample delay.
    for (const double d : {3.6, 7.2, 14.4, 5.0}) {
        const DelayFilter f = MakeDelayFilter(d);
        for (const double hz : {-1200.0, -300.0, 100.0, 1200.0}) {
            const double w = 2.0 * std::numbers::pi * hz / 7200.0;
            std::complex<double> h{};
            for (std::size_t i = 0; i < f.taps.size(); ++i)
                h += static_cast<double>(f.taps[i]) * std::polar(1.0, -w * (f.first + static_cast<double>(i)));
            EXPECT_NEAR(std::abs(h), 1.0, 0.01) << d << " at " << hz;
            // Multiplying by e^{jwd} removes the ideal delay of d samples, so the remaining phase
            // should be close to zero.
            EXPECT_NEAR(std::arg(h * std::polar(1.0, w * d)), 0.0, 0.005) << d << " at " << hz;
        }
    }
}

TEST(Watterson, SecondPathAppearsAtTheDifferentialDelayInTheImpulseResponse) {
    for (const double delayMs : {0.5, 1.0, 2.0}) {
        const double d = delayMs * 7.2;  // samples
        // Fast fading so that a short run averages over many fades.
        WattersonChannel channel(WattersonProfile{delayMs * 1e-3, 10.0}, 4);
        constexpr std::size_t kSpacing = 100;
        std::vector<Cf> in(60 * 7200);
        // One unit impulse is placed every 100 samples; only the first 50 lags after each impulse
        // are measured.
        for (std::size_t n = kSpacing; n < in.size(); n += kSpacing) in[n] = {1.0f, 0.0f};
        const std::vector<Cf> out = channel.Apply(in);
        std::vector<double> energy(kSpacing / 2, 0.0);
        // Output energy is accumulated at each lag across all impulses, which averages over the
        // fading.
        for (std::size_t n = kSpacing; n + kSpacing < out.size(); n += kSpacing)
            for (std::size_t lag = 0; lag < energy.size(); ++lag) energy[lag] += modem::Norm(out[n + lag]);
        double total = 0.0;
        for (const double e : energy) total += e;
        const auto below = static_cast<std::size_t>(std::floor(d));
        const std::size_t above = below + 1;
        // About half the energy should sit at lag 0, where the undelayed path arrives.
        EXPECT_NEAR(energy[0] / total, 0.5, 0.1) << delayMs;
        // Lag 0 is the first path; the rest is the second path, centred where its delay filter
        // puts it (the filter's own delay is checked above).
        double moment = 0.0;
        for (std::size_t lag = 1; lag < energy.size(); ++lag) moment += static_cast<double>(lag) * energy[lag];
        const DelayFilter filter = MakeDelayFilter(d);
        double filterMoment = 0.0, filterEnergy = 0.0;
        for (std::size_t i = 0; i < filter.taps.size(); ++i) {
            const int lag = filter.first + static_cast<int>(i);
            // Taps at lag 0 or below are left out, to match the measured moment, which starts at
            // lag 1.
            if (lag < 1) continue;
            filterMoment += lag * static_cast<double>(filter.taps[i]) * filter.taps[i];
            filterEnergy += static_cast<double>(filter.taps[i]) * filter.taps[i];
        }
        EXPECT_NEAR(moment / (total - energy[0]), filterMoment / filterEnergy, 0.03) << delayMs;
        EXPECT_NEAR(moment / (total - energy[0]), d, 0.2) << delayMs;
        // The nearer whole sample takes more of the second path.
        const double frac = d - static_cast<double>(below);
        if (frac > 0.5) {
            EXPECT_GT(energy[above], energy[below]) << delayMs;
        } else {
            EXPECT_GT(energy[below], energy[above]) << delayMs;
        }
    }
}

TEST(Channel, FadingAndNoiseAreReproducibleFromTheSeed) {
    const std::vector<Cf> in = WhiteNoise(7200, 1);
    const ChannelOptions options{10.0, PresetProfile(ChannelPreset::Moderate)};
    std::vector<Cf> a = in, b = in, c = in;
    // ApplyChannel returns the noise variance it used, which should match NoiseVarianceForSnr at
    // 10 dB and signal power 1.
    const double va = ApplyChannel(a, options, 1.0, 42);
    ApplyChannel(b, options, 1.0, 42);
    ApplyChannel(c, options, 1.0, 43);
    EXPECT_NEAR(va, 1.0 / (10.0 * 5.0 / 6.0), 1e-12);
    // The same seed must reproduce both the fading and the noise exactly, and a different seed
    // must change them.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace kavrik::synth
