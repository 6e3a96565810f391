// A synthesis session: several bursts laid out on one timeline, passed through one channel.
//
// Each burst is preceded by its leading gap; a trailing gap closes the timeline. The bursts are
// shaped and shifted by their frequency offsets at complex baseband, the whole timeline goes
// through the fading channel (if any), then one continuous noise stream covers bursts and gaps
// alike, and the result is upconverted to real audio at 1440 Hz and scaled.
//
// SNR is the mean SNR in 3 kHz: the signal power is measured over the bursts' symbol samples
// (filter tails and gaps excluded) before fading, whose average power gain is 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/synth/channel.h"
#include "tools/synth/pulse_shaper.h"

namespace kavrik::synth {

struct BurstRequest {
    int mode = 0;
    std::vector<std::uint8_t> bytes;  // at most the mode's byte count; zero padded
    double offsetHz = 0.0;            // from the 1440 Hz carrier
    double leadingGapSeconds = 0.0;   // silence (noise only) before the burst
};

enum class LevelMode {
    Peak,   // scale so the largest magnitude equals `peak`: never clips
    Fixed,  // multiply by `gain`; samples beyond full scale are clipped and counted
};

struct SynthesisOptions {
    double rolloff = kDefaultRolloff;
    int spanSymbols = kDefaultSpanSymbols;
    double trailingGapSeconds = 0.25;
    LevelMode level = LevelMode::Peak;
    double peak = 0.5;
    double gain = 4.0;
};

struct PlacedBurst {
    int mode = 0;
    double offsetHz = 0.0;
    std::vector<std::uint8_t> bytes;    // as requested (before padding)
    std::size_t startSample = 0;        // first sample of the shaped burst (filter lead-in)
    std::size_t firstSymbolSample = 0;  // centre of the first preamble symbol
    std::size_t sampleCount = 0;        // shaped length including both filter tails
    int symbolCount = 0;
};

// The bursts on the timeline at complex baseband (7200 samples/s, the carrier at 0 Hz), through
// the channel but before the upconversion to audio and the level.
struct BasebandResult {
    std::vector<Cf> timeline;
    std::vector<PlacedBurst> bursts;
    double signalPower = 0.0;
    double noiseVariance = 0.0;
};

struct SynthesisResult {
    std::vector<float> audio;  // 7200 samples/s, within +-32767/32768
    std::vector<PlacedBurst> bursts;
    double signalPower = 0.0;    // mean baseband power E|x|^2 over the bursts' symbols
    double noiseVariance = 0.0;  // complex baseband noise variance E|n|^2 (0: no noise)
    double gain = 1.0;           // factor from baseband units to the audio
    std::size_t clippedSamples = 0;
};

class Session {
public:
    Session(SynthesisOptions options, ChannelOptions channel, std::uint64_t seed);

    // Appends a burst; throws std::invalid_argument for a bad mode, too many bytes, a negative
    // gap or an offset outside AllowedOffsets(rolloff).
    void AddBurst(BurstRequest request);

    SynthesisResult Render() const;
    BasebandResult RenderBaseband() const;

private:
    SynthesisOptions options_;
    ChannelOptions channel_;
    std::uint64_t seed_;
    PulseShaper shaper_;
    std::vector<BurstRequest> bursts_;
};

// Renders the bursts with default options; audio in [-1, 1) at 7200 samples/s.
std::vector<float> SynthesizeBursts(const std::vector<BurstRequest>& bursts, const ChannelOptions& channel, std::uint64_t seed);

}  // namespace kavrik::synth
