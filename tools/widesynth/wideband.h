// Wideband test signals: bursts on several HFDL channels of one band, as an SDR tuned to the
// band's middle would deliver them. Each channel's bursts come out of the synthesizer's
// transmit chain at complex baseband, are brought up to the band's rate and moved to their
// channel's carrier (1440 Hz above its assigned frequency), and the channels are summed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modem/complex_sample.h"
#include "tools/synth/session.h"

namespace kavrik::widesynth {

using modem::Cf;

struct WideChannel {
    double assignedHz = 0.0;
    std::vector<synth::BurstRequest> bursts;
};

struct WideOptions {
    double rate = 0.0;            // complex samples per second
    double centerHz = 0.0;        // the frequency at the band's middle
    std::optional<double> snrDb;  // each channel's SNR in 3 kHz; nullopt: no noise
    std::uint64_t seed = 1;
    double peak = 0.9;  // the sum never exceeds this magnitude
};

struct WideResult {
    std::vector<Cf> samples;
    std::vector<std::vector<synth::PlacedBurst>> bursts;  // per channel, times at 7200 samples/s
};

// Throws std::invalid_argument for a channel outside the band or a bad burst.
WideResult RenderWideband(const WideOptions& options, const std::vector<WideChannel>& channels);

// Writes samples as "cf32", "cs16", "cu8" (headerless) or "wav" (two float channels). False with
// `error` set when the file cannot be written.
bool WriteIq(const std::string& path, const std::string& format, double rate, const std::vector<Cf>& samples, std::string& error);

}  // namespace kavrik::widesynth
