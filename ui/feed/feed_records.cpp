#include "feed_records.h"

#include <cstdio>

namespace kavrik::feed {

namespace {

constexpr std::uint32_t kSignBit = 0x80000;
constexpr std::uint32_t kMagnitudeMask = 0x7FFFF;

std::string Hemisphere(std::uint32_t code, const char* positive, const char* negative) {
    const bool negativeSide = (code & kSignBit) != 0;
    const std::uint32_t magnitude = negativeSide ? (~code & kMagnitudeMask) : code;
    std::string text = FormatDms(magnitude);
    text.append(",").append(negativeSide ? negative : positive);
    return text;
}

}  // namespace

std::string FormatDms(std::uint32_t magnitude) {
    const double degrees = static_cast<double>(magnitude) * (1.0 / 524287.0) * 180.0;
    const int whole = static_cast<int>(degrees);
    const double minutesExact = (degrees - whole) * 60.0;
    const int minutes = static_cast<int>(minutesExact);
    const int seconds = static_cast<int>((minutesExact - minutes) * 60.0);
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d", whole, minutes, seconds);
    return text;
}

std::string FormatLongitude(std::uint32_t code) { return Hemisphere(code, "E", "W"); }

std::string FormatLatitude(std::uint32_t code) { return Hemisphere(code, "N", "S"); }

std::string FormatHhmmss(std::uint32_t time) {
    const std::uint64_t s = 2ull * time;
    char text[32];
    std::snprintf(text, sizeof text, "%.2d%.2d%.2d", static_cast<int>(s / 3600), static_cast<int>((s % 3600) / 60),
                  static_cast<int>(s % 60));
    return text;
}

std::string AircraftRecord(const protocol::AircraftEntry& entry) {
    std::string record;
    record.append(entry.flightId).append(",").append(entry.registration).append(",");
    if (entry.icaoAddress != 0) {
        char address[16];
        std::snprintf(address, sizeof address, "%6X", static_cast<unsigned>(entry.icaoAddress));
        record.append(address);
    }
    record.append(",");
    if (entry.time != 0) record.append(FormatHhmmss(entry.time));
    record.append(",").append(FormatLongitude(entry.longitude)).append(",").append(FormatLatitude(entry.latitude)).append(";");
    return record;
}

}  // namespace kavrik::feed
