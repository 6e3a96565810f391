// What an MPDU tells the LPDUs it carries: direction, ground station and aircraft, and the
// channel it was heard on. One per MPDU, on the capture thread; the log-on LPDUs write the ICAO
// address and the assigned aircraft id.
#pragma once

#include <cstdint>

namespace kavrik::protocol {

struct LinkContext {
    std::int32_t direction = 0;        // 1: downlink (sent by an aircraft), 0: uplink
    std::uint8_t groundStationId = 0;  // 0..127
    std::uint8_t aircraftId = 0;
    std::uint32_t icaoAddress = 0;  // 24 bits; set by the log-on LPDUs
    // A station hands out aircraft ids per frequency: where decoders of several channels share
    // one aircraft table, the channel tells their aircraft apart (0 for a decoder of its own).
    std::int32_t channel = 0;
};

}  // namespace kavrik::protocol
