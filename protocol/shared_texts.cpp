/*
 * Builds the position, time and clock texts by formatting decoded numbers with Format. Coded
 * angles go through DecodeCodedAngle and MagnitudeDms into degree, minute and second fields.
 * Second counts are split into hours, minutes and seconds.
 */
#include "protocol/shared_texts.h"

#include "protocol/printf_text.h"

namespace kavrik::protocol {
namespace {

// The angle's sign picks the hemisphere letter that follows the degree fields, and a space ends
// the text.
std::string FormatAngle(std::uint32_t code, const char* negative, const char* positive) {
    const CodedAngle a = DecodeCodedAngle(code);
    return Format("%s %s ", FormatDegrees(a.magnitude).c_str(), a.negative ? negative : positive);
}

}  // namespace

std::string FormatDegrees(std::uint32_t magnitude) {
    const DegreesMinutesSeconds dms = MagnitudeDms(magnitude);
    return Format("%d %d %d ", dms.degrees, dms.minutes, dms.seconds);
}

std::string FormatLongitudeEW(std::uint32_t code) { return FormatAngle(code, "W", "E"); }

std::string FormatLatitudeNS(std::uint32_t code) { return FormatAngle(code, "S", "N"); }

// Doubling in 64 bits keeps the largest 32-bit count from overflowing. For example, 1800 units are
// 3600 s and give "01:00:00 ".
std::string FormatTwoSecondTime(std::uint32_t units) {
    const std::int64_t s = 2 * static_cast<std::int64_t>(units);
    return Format("%.2lld:%.2lld:%.2lld ", static_cast<long long>(s / 3600), static_cast<long long>(s % 3600 / 60),
                  static_cast<long long>(s % 60));
}

std::string FormatClock(std::int64_t seconds) {
    return Format("%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600), static_cast<long long>(seconds % 3600 / 60),
                  static_cast<long long>(seconds % 60));
}

}  // namespace kavrik::protocol
