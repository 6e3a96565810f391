/*
 * Converts 20-bit coded angles to signed degrees, or to truncated degrees, minutes and seconds,
 * always through DecodeCodedAngle and MagnitudeDegrees.
 */
#include "protocol/coded_angle.h"

namespace kavrik::protocol {

CodedAngle DecodeCodedAngle(std::uint32_t code) {
    code &= kCodedAngleMask;
    // Code 0x80000 gives magnitude 0x7FFFF, so -180 degrees; code 0xFFFFF gives magnitude 0.
    if ((code & kCodedAngleSignBit) != 0) return {true, ~code & kCodedAngleMagnitudeMask};
    return {false, code};
}

double MagnitudeDegrees(std::uint32_t magnitude) { return magnitude * (1.0 / 524287.0) * 180.0; }

double CodedAngleDegrees(std::uint32_t code) {
    const CodedAngle a = DecodeCodedAngle(code);
    const double degrees = MagnitudeDegrees(a.magnitude);
    return a.negative ? -degrees : degrees;
}

DegreesMinutesSeconds MagnitudeDms(std::uint32_t magnitude) {
    const double d = MagnitudeDegrees(magnitude);
    // Magnitude 262144 is about 90.00017 degrees, which gives 90 degrees, 0 minutes and 0 seconds.
    const int degrees = static_cast<int>(d);
    const double minutes = (d - degrees) * 60.0;
    const int wholeMinutes = static_cast<int>(minutes);
    const double seconds = (minutes - wholeMinutes) * 60.0;
    return {degrees, wholeMinutes, static_cast<int>(seconds)};
}

}  // namespace kavrik::protocol
