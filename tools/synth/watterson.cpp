/*
 * Simulates a two-path fading channel at complex baseband. Each FadingTap makes a complex Gaussian
 * gain process: white noise at a low rate tied to the Doppler spread is smoothed by a Gaussian
 * filter, then linearly interpolated up to the sample rate. WattersonChannel sums a direct path
 * and a fractionally delayed path, each multiplied by its own tap, the taps seeded from separate
 * derived streams. The taps keep their state across Apply calls; the delay filter sees only the
 * block passed in.
 */
#include "tools/synth/watterson.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/synth/random_streams.h"

namespace kavrik::synth {

namespace {

constexpr double kTapRatePerHzOfSpread = 32.0;
constexpr double kGaussianSpanSigmas = 4.0;
constexpr int kDelayHalfLength = 16;
constexpr float kPathScale = 0.70710678f;  // sqrt(1/2): each path carries half the power

}  // namespace

std::optional<WattersonProfile> PresetProfile(ChannelPreset preset) {
    switch (preset) {
        case ChannelPreset::None: return std::nullopt;
        case ChannelPreset::Good: return WattersonProfile{0.5e-3, 0.1};
        case ChannelPreset::Moderate: return WattersonProfile{1.0e-3, 0.5};
        case ChannelPreset::Poor: return WattersonProfile{2.0e-3, 1.0};
        case ChannelPreset::Flutter: return WattersonProfile{0.5e-3, 10.0};
    }
    return std::nullopt;
}

// Names match exactly and case-sensitively; an unknown name gives nullopt, unlike "none", which is
// a valid preset without fading.
std::optional<ChannelPreset> ParseChannelPreset(std::string_view name) {
    if (name == "none") return ChannelPreset::None;
    if (name == "good") return ChannelPreset::Good;
    if (name == "moderate") return ChannelPreset::Moderate;
    if (name == "poor") return ChannelPreset::Poor;
    if (name == "flutter") return ChannelPreset::Flutter;
    return std::nullopt;
}

FadingTap::FadingTap(double spreadHz, std::uint64_t seed, double sampleRate) : rng_(seed) {
    if (!(spreadHz > 0.0) || !std::isfinite(spreadHz)) throw std::invalid_argument("Doppler spread must be positive");
    // step_ is the fraction of a low-rate sample per output sample, e.g. 3.2 / 7200 ≈ 0.000444.
    const double lowRate = std::min(sampleRate, kTapRatePerHzOfSpread * spreadHz);
    step_ = lowRate / sampleRate;
    // Power spectrum exp(-f^2 / (2 s^2)), s = spread / 2, needs amplitude response
    // exp(-f^2 / (4 s^2)), whose impulse response is exp(-t^2 / (2 tau^2)) with
    // tau = 1 / (2 sqrt(2) pi s).
    const double sigmaHz = spreadHz / 2.0;
    // Below the cap lowRate is 32 times the spread, so tau is 32 / (2√2π · 0.5) ≈ 7.2 whatever the
    // spread, giving half = 29 and 59 taps.
    const double tau = lowRate / (2.0 * std::numbers::sqrt2 * std::numbers::pi * sigmaHz);  // in low-rate samples
    const int half = static_cast<int>(std::ceil(kGaussianSpanSigmas * tau));
    double energy = 0.0;
    for (int k = -half; k <= half; ++k) {
        const double v = std::exp(-0.5 * (k / tau) * (k / tau));
        taps_.push_back(v);
        energy += v * v;
    }
    // Unit energy gives E|g|^2 = 1, as each noise component has variance 1/2.
    for (double& v : taps_) v /= std::sqrt(energy);
    history_.resize(taps_.size());
    // Prefilled with noise so the first gains are already in steady state rather than rising from
    // zero.
    for (Cf& h : history_)
        h = {static_cast<float>(normal_(rng_) * std::sqrt(0.5)), static_cast<float>(normal_(rng_) * std::sqrt(0.5))};
    previous_ = NextLowRate();
    current_ = NextLowRate();
}

Cf FadingTap::NextLowRate() {
    history_.erase(history_.begin());
    history_.push_back({static_cast<float>(normal_(rng_) * std::sqrt(0.5)), static_cast<float>(normal_(rng_) * std::sqrt(0.5))});
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < taps_.size(); ++i) {
        re += taps_[i] * history_[i].re;
        im += taps_[i] * history_[i].im;
    }
    return {static_cast<float>(re), static_cast<float>(im)};
}

std::vector<Cf> FadingTap::Next(std::size_t count) {
    std::vector<Cf> gains(count);
    for (Cf& g : gains) {
        const auto w = static_cast<float>(position_);
        g = (1.0f - w) * previous_ + w * current_;
        position_ += step_;
        // A loop, not an if, so a step of 1 (spread high enough to hit the cap) still advances one
        // low-rate sample per output.
        while (position_ >= 1.0) {
            position_ -= 1.0;
            previous_ = current_;
            current_ = NextLowRate();
        }
    }
    return gains;
}

DelayFilter MakeDelayFilter(double delaySamples) {
    if (!(delaySamples >= 0.0) || !std::isfinite(delaySamples)) throw std::invalid_argument("path delay must not be negative");
    const int whole = static_cast<int>(std::floor(delaySamples));
    DelayFilter filter;
    if (delaySamples == whole) {
        filter.first = whole;
        filter.taps = {1.0f};
        return filter;
    }
    // A fractional delay uses 32 taps from whole - 15 to whole + 16; 3.6 samples gives taps -12 to
    // 19, and x is never an integer, so sinc never divides by zero.
    filter.first = whole - kDelayHalfLength + 1;
    std::vector<double> h;
    double sum = 0.0;
    for (int k = filter.first; k <= whole + kDelayHalfLength; ++k) {
        const double x = k - delaySamples;  // |x| < kDelayHalfLength
        const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double a = std::numbers::pi * x / kDelayHalfLength;
        const double window = 0.42 + 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a);
        h.push_back(sinc * window);
        sum += sinc * window;
    }
    // Dividing by the tap sum gives unit gain at DC.
    for (double v : h) filter.taps.push_back(static_cast<float>(v / sum));
    return filter;
}

WattersonChannel::WattersonChannel(WattersonProfile profile, std::uint64_t seed, double sampleRate)
    : path1_(profile.spreadHz, DeriveSeed(seed, RandomStream::FadingPath1), sampleRate),
      path2_(profile.spreadHz, DeriveSeed(seed, RandomStream::FadingPath2), sampleRate),
      delay_(MakeDelayFilter(profile.delaySeconds * sampleRate)) {}

std::vector<Cf> WattersonChannel::Apply(std::span<const Cf> input) {
    const std::vector<Cf> g1 = path1_.Next(input.size());
    const std::vector<Cf> g2 = path2_.Next(input.size());
    const auto n = static_cast<std::ptrdiff_t>(input.size());
    std::vector<Cf> out(input.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        Cf delayed{};
        for (std::size_t t = 0; t < delay_.taps.size(); ++t) {
            // Input outside the block counts as zero, so a block's first samples get no history
            // from the previous call.
            const std::ptrdiff_t j = i - delay_.first - static_cast<std::ptrdiff_t>(t);
            if (j >= 0 && j < n) delayed += delay_.taps[t] * input[static_cast<std::size_t>(j)];
        }
        const auto k = static_cast<std::size_t>(i);
        out[k] = kPathScale * (g1[k] * input[k] + g2[k] * delayed);
    }
    return out;
}

}  // namespace kavrik::synth
