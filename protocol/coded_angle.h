// Latitudes and longitudes as the link sends them: a 20-bit code whose bit 19 means south or
// west; the magnitude is the code itself, or the inverse of its low 19 bits when bit 19 is set;
// 524287 is 180 degrees. The one conversion that the text, the live feed, the JSON output and the
// map share, so that all of them show the same position. Pure functions, any thread.
#pragma once

#include <cstdint>

namespace kavrik::protocol {

inline constexpr std::uint32_t kCodedAngleMask = 0xFFFFF;
inline constexpr std::uint32_t kCodedAngleSignBit = 0x80000;
inline constexpr std::uint32_t kCodedAngleMagnitudeMask = 0x7FFFF;

struct CodedAngle {
    bool negative = false;        // south or west
    std::uint32_t magnitude = 0;  // 0..524287
};

// Splits a code (only its low 20 bits count) into side and magnitude.
CodedAngle DecodeCodedAngle(std::uint32_t code);

// Degrees of a magnitude, 0..180.
double MagnitudeDegrees(std::uint32_t magnitude);

// Signed degrees of a code: negative for south or west.
double CodedAngleDegrees(std::uint32_t code);

// Whole degrees, minutes and seconds of a magnitude, each truncated toward zero.
struct DegreesMinutesSeconds {
    int degrees = 0;
    int minutes = 0;
    int seconds = 0;
};
DegreesMinutesSeconds MagnitudeDms(std::uint32_t magnitude);

}  // namespace kavrik::protocol
