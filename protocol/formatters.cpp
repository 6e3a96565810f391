/*
 * Turns coded positions and time counts into the text output's strings. The latitude and longitude
 * formatters mask the code, split off its sign bit and hand the magnitude to FormatDegrees, which
 * prints degrees, minutes and seconds, each followed by a space.
 */
#include "protocol/formatters.h"

#include "protocol/text_format.h"

namespace kavrik::protocol {
namespace {

std::string FormatAngle(std::uint32_t code, const char* negative, const char* positive) {
    code &= kCodedAngleMask;
    if ((code & kCodedAngleSignBit) != 0) {
        // A negative angle carries its magnitude in ones' complement: with the sign bit set and no
        // magnitude bits, the complement is the full magnitude, which prints as 180 degrees.
        return Format("%s %s ", FormatDegrees(~code & kCodedAngleMagnitudeMask).c_str(), negative);
    }
    return Format("%s %s ", FormatDegrees(code).c_str(), positive);
}

}  // namespace

std::string FormatDegrees(std::uint32_t magnitude) {
    // A magnitude of 524287 maps to 180 degrees. Each step truncates rather than rounds, so 131072
    // gives 45.000086 degrees and prints "45 0 0 ".
    const double d = magnitude * (1.0 / 524287.0) * 180.0;
    const int degrees = static_cast<int>(d);
    const double minutes = (d - degrees) * 60.0;
    const int wholeMinutes = static_cast<int>(minutes);
    const double seconds = (minutes - wholeMinutes) * 60.0;
    return Format("%d %d %d ", degrees, wholeMinutes, static_cast<int>(seconds));
}

std::string FormatLongitudeEW(std::uint32_t code) { return FormatAngle(code, "W", "E"); }

std::string FormatLatitudeNS(std::uint32_t code) { return FormatAngle(code, "S", "N"); }

// For example, 1800 units are 3600 s, which prints "01:00:00 ". The hours are not wrapped, so
// 43200 units print "24:00:00 ".
std::string FormatTwoSecondTime(std::uint32_t units) {
    const std::int64_t s = 2 * static_cast<std::int64_t>(units);
    return Format("%.2lld:%.2lld:%.2lld ", static_cast<long long>(s / 3600),
                  static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
}

std::string FormatClock(std::int64_t seconds) {
    return Format("%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
}

}  // namespace kavrik::protocol
