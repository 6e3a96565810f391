/*
 * Turns queued burst requests into one baseband timeline and then into scaled audio. The
 * constructor and AddBurst check every input up front, so the const Render and RenderBaseband can
 * be called repeatedly. RenderBaseband lays the bursts out in AddBurst order, each after its
 * leading gap, measures the signal power over symbol samples and passes the timeline to the
 * channel. Render upconverts that timeline, picks the gain by level mode and clips.
 */
#include "tools/synth/session.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/synth/burst_encoder.h"
#include "tools/synth/modulator.h"
#include "tools/synth/pcm.h"
#include "tools/synth/signal_constants.h"

namespace kavrik::synth {

namespace {

// Rounds to the nearest sample at 7200 Hz, e.g. 0.25 s gives 1800 samples and 0.6 s gives 4320;
// the negated test also rejects NaN.
std::size_t SecondsToSamples(double seconds) {
    if (!(seconds >= 0.0) || !std::isfinite(seconds)) throw std::invalid_argument("gap must be a non-negative number of seconds");
    return static_cast<std::size_t>(std::llround(seconds * kSampleRateHz));
}

}  // namespace

Session::Session(SynthesisOptions options, ChannelOptions channel, std::uint64_t seed)
    : options_(options), channel_(channel), seed_(seed), shaper_(options.rolloff, options.spanSymbols) {
    // Called only to validate the trailing gap, so a bad value fails at construction rather than
    // at render; the result is discarded.
    SecondsToSamples(options_.trailingGapSeconds);
    // The negated range test rejects a NaN peak too.
    if (options_.level == LevelMode::Peak && !(options_.peak > 0.0 && options_.peak <= kPcmFullScale))
        throw std::invalid_argument("peak level must be in (0, 32767/32768]");
    if (options_.level == LevelMode::Fixed && !(options_.gain > 0.0 && std::isfinite(options_.gain)))
        throw std::invalid_argument("gain must be positive");
}

void Session::AddBurst(BurstRequest request) {
    const modem::BurstMode& m = BurstModeOf(request.mode);
    // The mode is looked up first because its byte capacity bounds the payload; an exact fit is
    // accepted.
    if (request.bytes.size() > static_cast<std::size_t>(m.bytes))
        throw std::invalid_argument("mode " + std::to_string(request.mode) + " carries at most " + std::to_string(m.bytes) +
                                    " bytes, got " + std::to_string(request.bytes.size()));
    const OffsetRange range = AllowedOffsets(options_.rolloff);
    if (!(request.offsetHz >= range.lowHz && request.offsetHz <= range.highHz))
        throw std::invalid_argument("frequency offset " + std::to_string(request.offsetHz) +
                                    " Hz takes the burst outside 0..3600 Hz (allowed " + std::to_string(range.lowHz) + " .. " +
                                    std::to_string(range.highHz) + " Hz)");
    // Validated here so the later conversion in RenderBaseband cannot throw for this gap.
    SecondsToSamples(request.leadingGapSeconds);
    bursts_.push_back(std::move(request));
}

BasebandResult Session::RenderBaseband() const {
    BasebandResult result;

    // Lay the shaped bursts out on the timeline.
    std::vector<std::vector<Cf>> shaped;
    // Running end of the timeline in samples, so the timeline is sized once: one 100-symbol burst
    // after a 0.1 s gap with span 8 gives 720 + 464 = 1184, plus 1800 trailing is 2984.
    std::size_t position = 0;
    for (const BurstRequest& request : bursts_) {
        const std::vector<Cf> symbols = BurstSymbols(request.mode, request.bytes);
        std::vector<Cf> samples = shaper_.Shape(symbols);
        position += SecondsToSamples(request.leadingGapSeconds);
        FrequencyShift(samples, request.offsetHz, position);
        PlacedBurst placed;
        placed.mode = request.mode;
        placed.offsetHz = request.offsetHz;
        placed.bytes = request.bytes;
        placed.startSample = position;
        // With span 8 the tail is 32 samples, so a burst starting at 720 has its first symbol
        // centred at 752.
        placed.firstSymbolSample = position + static_cast<std::size_t>(shaper_.TailSamples());
        placed.sampleCount = samples.size();
        placed.symbolCount = static_cast<int>(symbols.size());
        result.bursts.push_back(std::move(placed));
        position += samples.size();
        shaped.push_back(std::move(samples));
    }
    position += SecondsToSamples(options_.trailingGapSeconds);

    std::vector<Cf> timeline(position);
    double energy = 0.0;
    std::size_t symbolSamples = 0;
    // Second pass: bursts never overlap because positions only grow, so plain copies suffice.
    for (std::size_t b = 0; b < shaped.size(); ++b) {
        const PlacedBurst& placed = result.bursts[b];
        std::copy(shaped[b].begin(), shaped[b].end(), timeline.begin() + static_cast<std::ptrdiff_t>(placed.startSample));
        // Only each burst's symbol region, from the tail onwards for symbols times 4 samples, adds
        // energy, so tails and gaps do not dilute the measured power.
        const std::size_t first = static_cast<std::size_t>(shaper_.TailSamples());
        const std::size_t count = static_cast<std::size_t>(placed.symbolCount) * kSamplesPerSymbol;
        for (std::size_t i = first; i < first + count; ++i) energy += modem::Norm(shaped[b][i]);
        symbolSamples += count;
    }
    // With no bursts the power is 0 rather than a division by zero.
    result.signalPower = symbolSamples > 0 ? energy / static_cast<double>(symbolSamples) : 0.0;

    // An SNR is relative to the signal power, which needs symbol samples; an empty session without
    // SNR is allowed.
    if (channel_.snrDb && symbolSamples == 0) throw std::invalid_argument("an SNR needs at least one burst");
    result.noiseVariance = ApplyChannel(timeline, channel_, result.signalPower, seed_);
    result.timeline = std::move(timeline);
    return result;
}

SynthesisResult Session::Render() const {
    BasebandResult baseband = RenderBaseband();
    SynthesisResult result;
    result.bursts = std::move(baseband.bursts);
    result.signalPower = baseband.signalPower;
    result.noiseVariance = baseband.noiseVariance;
    result.audio = Upconvert(baseband.timeline);
    float peak = 0.0f;
    for (const float x : result.audio) peak = std::max(peak, std::abs(x));
    if (options_.level == LevelMode::Peak) {
        // An all-zero signal keeps gain 1 to avoid dividing by zero.
        result.gain = peak > 0.0f ? options_.peak / peak : 1.0;
    } else {
        result.gain = options_.gain;
    }
    const auto gain = static_cast<float>(result.gain);
    // In Fixed mode with gain 4, a sample of 0.3 becomes 1.2, is set to full scale and counted.
    for (float& x : result.audio) {
        x *= gain;
        if (std::abs(x) > kPcmFullScale) {
            x = std::copysign(kPcmFullScale, x);
            ++result.clippedSamples;
        }
    }
    return result;
}

std::vector<float> SynthesizeBursts(const std::vector<BurstRequest>& bursts, const ChannelOptions& channel, std::uint64_t seed) {
    Session session(SynthesisOptions{}, channel, seed);
    for (const BurstRequest& burst : bursts) session.AddBurst(burst);
    return session.Render().audio;
}

}  // namespace kavrik::synth
