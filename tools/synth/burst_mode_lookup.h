// Checked access to the burst-mode table.
#pragma once

#include <stdexcept>
#include <string>

#include "modem/burst_mode.h"

namespace kavrik::synth {

// The burst mode's table entry; throws std::invalid_argument unless 0 <= mode < 8.
inline const modem::BurstMode& BurstModeOf(int mode) {
    if (mode < 0 || mode >= modem::kModeCount) throw std::invalid_argument("burst mode out of range: " + std::to_string(mode));
    return modem::kBurstModes[static_cast<std::size_t>(mode)];
}

}  // namespace kavrik::synth
