// Names of the log files, from the UTC date: the English month name in full and the day as two
// digits. The double slash after "logfiles" is part of the name.
#pragma once

#include <string>
#include <string_view>

#include "protocol/wall_clock.h"

namespace kavrik::outputs {

// "January" .. "December"; "" for a month outside 1..12.
std::string_view MonthName(int month);
// "logfiles//May05.txt"
std::string DailyLogName(const protocol::CalendarTime& utc);
// The configured path when it is not empty, else "logfiles//AmMay05.log".
std::string AirmasterLogName(std::string_view configuredPath, const protocol::CalendarTime& utc);

}  // namespace kavrik::outputs
