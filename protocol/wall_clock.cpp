/*
 * Reads the system time on each call and breaks it into calendar fields, using the reentrant
 * localtime_r for Local and gmtime_r for Utc.
 */
#include "protocol/wall_clock.h"

#include <ctime>

namespace kavrik::protocol {
namespace {

// std::tm counts years from 1900 and months from 0, so both are shifted into the CalendarTime
// ranges.
CalendarTime FromTm(const std::tm& t) { return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}; }

}  // namespace

CalendarTime SystemWallClock::Local() const {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return FromTm(t);
}

CalendarTime SystemWallClock::Utc() const {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return FromTm(t);
}

}  // namespace kavrik::protocol
