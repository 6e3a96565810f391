// What the enhanced receiver asks of the link layer: whether a burst it decoded is whole. The
// modem knows nothing of the frames a burst carries; the protocol layer answers with its own
// parsers and check sums. Called on the capture thread for every pass over a burst, so an
// implementation must be quick and must not allocate.
#pragma once

#include <cstdint>
#include <span>

namespace kavrik::modem {

class FrameJudge {
public:
    virtual ~FrameJudge() = default;
    // True when every check-protected unit the burst's bytes carry lies inside them and checks;
    // false for anything else, a burst too short for its header included.
    virtual bool BurstChecks(std::span<const std::uint8_t> burst) const = 0;
};

}  // namespace kavrik::modem
