/*
 * Builds the log file names from a UTC date. MonthDay joins the full English month name to the day
 * as two digits, and both names put that between a fixed directory prefix and a suffix, unless an
 * Airmaster path is configured.
 */
#include "ui/outputs/log_names.h"

#include <array>
#include <cstdio>

namespace kavrik::outputs {
namespace {

std::string MonthDay(const protocol::CalendarTime& utc) {
    char day[16];
    // A day of 5 gives "05", so 5 May becomes "May05". A month outside 1..12 leaves only the
    // digits.
    std::snprintf(day, sizeof day, "%02d", utc.day);
    return std::string(MonthName(utc.month)) + day;
}

}  // namespace

std::string_view MonthName(int month) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"};
    if (month < 1 || month > 12) return {};
    return kMonths[static_cast<std::size_t>(month - 1)];
}

std::string DailyLogName(const protocol::CalendarTime& utc) { return "logfiles//" + MonthDay(utc) + ".txt"; }

std::string AirmasterLogName(std::string_view configuredPath, const protocol::CalendarTime& utc) {
    if (!configuredPath.empty()) return std::string(configuredPath);
    return "logfiles//Am" + MonthDay(utc) + ".log";
}

}  // namespace kavrik::outputs
