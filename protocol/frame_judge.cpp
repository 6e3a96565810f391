/*
 * Accepts a burst only when each unit the link layer would decode from it passes its CRC. Bit 0 of
 * the first byte tells a squitter from an MPDU, and bit 1 picks the downlink or uplink MPDU
 * layout. Any slice that runs past the burst or is too short rejects the whole burst.
 */
#include "protocol/frame_judge.h"

#include <cstddef>

#include "protocol/crc.h"
#include "protocol/mpdu.h"
#include "protocol/squitter_record.h"

namespace kavrik::protocol {

bool LinkFrameJudge::BurstChecks(std::span<const std::uint8_t> b) const {
    if (b.empty()) return false;
    if ((b[0] & 1) == 0) return CheckFrameCrc(b, kSquitterBytes - 2);
    const MpduLayout layout = (b[0] & 2) != 0 ? LayOutDownlinkMpdu(b) : LayOutUplinkMpdu(b);
    if (!layout.valid) return false;
    for (int i = 0; i < layout.sliceCount; ++i) {
        const LpduSlice& slice = layout.slices[static_cast<std::size_t>(i)];
        // An LPDU holds at least its type byte and its CRC.
        if (slice.truncated || slice.length < 3) return false;
        if (!CheckFrameCrc(b.subspan(slice.offset, slice.length), slice.length - 2)) return false;
    }
    return true;
}

}  // namespace kavrik::protocol
