// The 16-bit frame check sequence that protects every squitter, MPDU header and LPDU:
// CRC-16/X-25 (polynomial 0x1021 bit-reflected, register preset to 0xFFFF, inverted at the end),
// stored low byte first right after the protected bytes. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kavrik::protocol {

// The CRC of the given bytes.
std::uint16_t ComputeFrameCrc(std::span<const std::uint8_t> bytes);

// True when bytes [n] (low) and [n+1] (high) hold the CRC of bytes 0..n-1. False, without
// reading anything, when the span holds fewer than n + 2 bytes.
bool CheckFrameCrc(std::span<const std::uint8_t> bytes, std::size_t n);

// The block check of an ACARS message: the same polynomial, preset to 0 and not inverted, over
// the bytes from the mode character to ETX as sent (parity bits included).
std::uint16_t ComputeAcarsBlockCheck(std::span<const std::uint8_t> bytes);

}  // namespace kavrik::protocol
