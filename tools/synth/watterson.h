// Two-path Watterson fading channel at complex baseband.
//
// Each path is multiplied by its own complex Gaussian tap gain whose Doppler spectrum is a
// Gaussian with two-sided spread 2*sigma = spreadHz; the paths are independent with equal mean
// power, 1/2 each, so the channel's average power gain is 1. The second path is delayed by the
// differential delay through a Blackman-windowed sinc, so fractional delays (0.5 ms is 3.6
// samples at 7200 samples/s) are kept exactly on average.
//
// Tap gains are made at a low rate (32 samples per hertz of spread) by filtering white
// Gaussian noise with a Gaussian FIR, then interpolated linearly to the sample rate.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "modem/complex_sample.h"
#include "tools/synth/signal_constants.h"

namespace kavrik::synth {

using modem::Cf;

struct WattersonProfile {
    double delaySeconds = 0.0;  // second path relative to the first
    double spreadHz = 0.0;      // two-sided Doppler spread of each path
};

// The four standard HF test channels, and none.
enum class ChannelPreset { None, Good, Moderate, Poor, Flutter };

// good: 0.5 ms / 0.1 Hz, moderate: 1 ms / 0.5 Hz, poor: 2 ms / 1 Hz, flutter: 0.5 ms / 10 Hz;
// none: no profile.
std::optional<WattersonProfile> PresetProfile(ChannelPreset preset);

// "none", "good", "moderate", "poor", "flutter"; nullopt for anything else.
std::optional<ChannelPreset> ParseChannelPreset(std::string_view name);

// A continuous complex Gaussian process with unit mean power and Gaussian Doppler spectrum.
class FadingTap {
public:
    FadingTap(double spreadHz, std::uint64_t seed, double sampleRate = kSampleRateHz);

    // The next `count` gains at the sample rate.
    std::vector<Cf> Next(std::size_t count);

private:
    Cf NextLowRate();

    double step_;               // low-rate samples per output sample
    std::vector<double> taps_;  // Gaussian FIR, unit energy
    std::vector<Cf> history_;   // white noise, newest last
    std::mt19937_64 rng_;
    std::normal_distribution<double> normal_{0.0, 1.0};
    Cf previous_{}, current_{};  // the low-rate samples around the output position
    double position_ = 0.0;      // output position between previous_ and current_, 0..1
};

// Taps of the second path's fractional delay: taps[i] weights input sample n - (first + i).
struct DelayFilter {
    int first = 0;
    std::vector<float> taps;
};
DelayFilter MakeDelayFilter(double delaySamples);

class WattersonChannel {
public:
    WattersonChannel(WattersonProfile profile, std::uint64_t seed, double sampleRate = kSampleRateHz);

    // Passes a whole signal through the channel (the signal is taken as zero outside the span).
    std::vector<Cf> Apply(std::span<const Cf> input);

    const DelayFilter& Delay() const { return delay_; }

private:
    FadingTap path1_;
    FadingTap path2_;
    DelayFilter delay_;
};

}  // namespace kavrik::synth
