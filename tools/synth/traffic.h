// Realistic HFDL traffic for a demo or a soak test: one ground station's 32-second frames, each
// opened by its squitter, with the system table, aircraft logging on, performance and frequency
// reports along moving tracks, uplink and downlink ACARS messages, reactions, BDUs and a few
// corrupted bursts. The session is cut into stretches of audio, each with its own channel (clean,
// fading, low SNR), rendered one after the other onto one timeline.
//
// Everything follows from the seed: the choice of messages, the aircraft's tracks, the noise and
// the fading. Plain functions; no state is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/channel.h"
#include "tools/synth/session.h"

namespace kavrik::synth {

inline constexpr double kTrafficFrameSeconds = 32.0;

struct TrafficBurst {
    double atSeconds = 0.0;  // start within its stretch
    int mode = 0;
    std::vector<std::uint8_t> bytes;
    double offsetHz = 0.0;
    std::string what;  // a short description for the summary
};

struct TrafficStretch {
    double seconds = kTrafficFrameSeconds;
    ChannelOptions channel;
    std::string description;
    std::vector<TrafficBurst> bursts;
};

struct TrafficOptions {
    int frames = 4;                  // 32-second frames
    double lastFrameSeconds = 22.0;  // the last frame is cut short here
    bool acarsBlockCheck = true;     // ACARS messages end in their block check, as off air
};

// The stretches of a session: frame k uses the channel of stretch k (clean, fading, low SNR,
// clean again, repeating).
std::vector<TrafficStretch> PlanTraffic(const TrafficOptions& options, std::uint64_t seed);

struct TrafficAudio {
    std::vector<float> audio;          // 7200 samples/s
    std::vector<std::string> summary;  // one line per burst: time, mode, channel, what
};

// Renders the stretches one after the other (each through its own channel, scaled to the same
// peak level). Throws std::invalid_argument when bursts of a stretch overlap or run past its end.
TrafficAudio RenderTraffic(const std::vector<TrafficStretch>& stretches, std::uint64_t seed);

}  // namespace kavrik::synth
