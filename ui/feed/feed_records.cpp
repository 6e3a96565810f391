/*
 * Formats the parts of an aircraft record for the live feed: coded angles become degree, minute
 * and second text with a hemisphere letter, two-second times become hhmmss, and AircraftRecord
 * joins them with the flight id, registration and address into one comma-separated record ending
 * in ";".
 */
#include "feed_records.h"

#include <cstdio>

#include "protocol/coded_angle.h"

namespace kavrik::feed {

namespace {

std::string Hemisphere(std::uint32_t code, const char* positive, const char* negative) {
    const protocol::CodedAngle angle = protocol::DecodeCodedAngle(code);
    std::string text = FormatDms(angle.magnitude);
    text.append(",").append(angle.negative ? negative : positive);
    return text;
}

}  // namespace

std::string FormatDms(std::uint32_t magnitude) {
    const protocol::DegreesMinutesSeconds dms = protocol::MagnitudeDms(magnitude);
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d", dms.degrees, dms.minutes, dms.seconds);
    return text;
}

std::string FormatLongitude(std::uint32_t code) { return Hemisphere(code, "E", "W"); }

std::string FormatLatitude(std::uint32_t code) { return Hemisphere(code, "N", "S"); }

std::string FormatHhmmss(std::uint32_t time) {
    // Two-second units to seconds, widened so a large count cannot overflow; e.g. time 1800 gives
    // s = 3600 and "010000", and time 45000 gives 90000 seconds and "250000".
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
        // %6X pads with spaces, not zeros, to six hex digits: address 0xABC becomes "   ABC"; a
        // zero address leaves the field empty.
        std::snprintf(address, sizeof address, "%6X", static_cast<unsigned>(entry.icaoAddress));
        record.append(address);
    }
    record.append(",");
    if (entry.time != 0) record.append(FormatHhmmss(entry.time));
    record.append(",").append(FormatLongitude(entry.longitude)).append(",").append(FormatLatitude(entry.latitude)).append(";");
    return record;
}

}  // namespace kavrik::feed
