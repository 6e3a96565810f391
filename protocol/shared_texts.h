// Texts shared by several layers: coded positions, two-second times and the squitter clock.
// Each returns its text by value; pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/coded_angle.h"

namespace kavrik::protocol {

// "D M S " of a magnitude 0..524287 (524287 is 180 degrees); fields truncated toward zero.
std::string FormatDegrees(std::uint32_t magnitude);
// "<degrees> W " or "<degrees> E " of a longitude code (only its low 20 bits count).
std::string FormatLongitudeEW(std::uint32_t code);
// "<degrees> S " or "<degrees> N " of a latitude code (only its low 20 bits count).
std::string FormatLatitudeNS(std::uint32_t code);
// "HH:MM:SS " of a count of two-second units since 00:00 UTC; hours are not wrapped at 24.
std::string FormatTwoSecondTime(std::uint32_t units);
// "HH:MM:SS" of a count of seconds; hours are not wrapped at 24.
std::string FormatClock(std::int64_t seconds);

}  // namespace kavrik::protocol
