// The link layer's verdict on a burst for the enhanced receiver: a squitter, or an MPDU header
// and every LPDU it announces, each inside the burst with a good CRC. Walks the layout the MPDU
// parser decodes (mpdu.h) and checks with the CRC the decoder uses, without allocating.
// Stateless: one judge may serve any number of receivers on any threads.
#pragma once

#include <cstdint>
#include <span>

#include "modem/frame_judge.h"

namespace kavrik::protocol {

class LinkFrameJudge final : public modem::FrameJudge {
public:
    bool BurstChecks(std::span<const std::uint8_t> burst) const override;
};

}  // namespace kavrik::protocol
