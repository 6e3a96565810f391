// The frame checks of a decoded burst, seen from the modem: whether every CRC-protected unit
// it carries (the squitter, or an MPDU header and each of its LPDUs) checks. The enhanced
// receiver uses this to judge acquisitions and to decide on a second pass; it does not replace
// the protocol layer's own parsing.
#pragma once

#include <cstdint>
#include <span>

namespace kavrik::modem {

// CRC-16 of the HFDL frames (reflected 0x1021, preset 0xFFFF, inverted), low byte first after
// the protected bytes.
std::uint16_t FrameCrc(std::span<const std::uint8_t> bytes);

// True when every unit checks and lies inside the burst; false for anything else, including a
// burst too short to hold its header.
bool BurstChecks(std::span<const std::uint8_t> burst);

}  // namespace kavrik::modem
