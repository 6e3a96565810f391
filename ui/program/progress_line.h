// The progress line a long recording shows on a terminal. A length that is not known, or is
// not to be believed (a stream's header that promises centuries, a position already past the
// end, a stream that ends well before its promised end), shows the audio time decoded so far
// only.
#pragma once

#include <string>

namespace kavrik::program {

// Longest length taken at its word: beyond this a header's length is a placeholder.
inline constexpr double kLongestBelievedSeconds = 1.0e7;  // about 115 days

// "\rkavrik:  42%  1:05 of 2:30", or "\rkavrik: 1:05" without a believable length; "\n" ends
// the last one (`done`).
std::string ProgressLine(double positionSeconds, double durationSeconds, bool done);

}  // namespace kavrik::program
