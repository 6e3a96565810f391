// The propagation channel applied to a whole complex-baseband timeline: optional two-path
// fading, then optional white noise at an SNR in 3 kHz.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "modem/complex_sample.h"
#include "tools/synth/watterson.h"

namespace kavrik::synth {

using modem::Cf;

struct ChannelOptions {
    std::optional<double> snrDb;             // nullopt: no noise
    std::optional<WattersonProfile> fading;  // nullopt: no fading
};

// Fades, then adds noise for `snrDb` relative to `signalPower` (mean E|x|^2 of the unfaded
// signal). Fading and noise draw from their own streams of `seed`. Returns the complex noise
// variance added (0 without noise).
double ApplyChannel(std::vector<Cf>& timeline, const ChannelOptions& options, double signalPower, std::uint64_t seed);

}  // namespace kavrik::synth
