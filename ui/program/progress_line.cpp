/*
 * Builds the terminal progress line for a recording: the decoded time, plus a percentage and total
 * length when the length is believable.
 */
#include "progress_line.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kavrik::program {

namespace {

std::string MinutesSeconds(double seconds) {
    // Negative, NaN and infinite values show as 0:00; 125.7 seconds truncates to 125 and prints as
    // "2:05".
    const auto whole = static_cast<std::int64_t>(seconds > 0.0 && std::isfinite(seconds) ? seconds : 0.0);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02d", static_cast<long long>(whole / 60), static_cast<int>(whole % 60));
    return text;
}

}  // namespace

std::string ProgressLine(double position, double duration, bool done) {
    if (!std::isfinite(position) || position < 0.0 || position > kLongestBelievedSeconds) position = 0.0;
    // At the end the position is the length; a stream that ended short of it had a wrong one.
    const bool believed = std::isfinite(duration) && duration > 0.0 && duration <= kLongestBelievedSeconds &&
                          position <= duration && !(done && position < duration - 1.0);
    std::string line = "\rkavrik: ";
    if (believed) {
        // Position 65 and duration 150 give 43; `done` forces 100. A finished stream more than a
        // second short of its length, such as 120 of 150, shows "2:00" alone.
        const int percent = done ? 100 : static_cast<int>(100.0 * position / duration);
        char head[16];
        std::snprintf(head, sizeof head, "%3d%%  ", percent);
        line += head + MinutesSeconds(position) + " of " + MinutesSeconds(duration);
    } else {
        line += MinutesSeconds(position);
    }
    // Only the final line ends with a newline, so each earlier line is overwritten in place by the
    // next carriage return.
    if (done) line += "\n";
    return line;
}

}  // namespace kavrik::program
