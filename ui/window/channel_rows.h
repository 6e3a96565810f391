// The channels' strip of the main window (wideband I/Q input), apart from its widgets: the
// names in the drop-down, the texts of the table's rows, and the window text all channels'
// bursts go into.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <string_view>

#include "channel_counters.h"

namespace kavrik::window {

// "8927.0 kHz": as the text's burst headings name the channel.
std::string ChannelName(double hz);

// The table's columns, left to right.
inline constexpr std::array<const char*, 4> kChannelColumns{"Channel", "Bursts", "Squitters", "Last ground station"};

// One row: the channel, its counts, and the ground station of its last squitter by name as the
// decoder prints it ("ID 17" when it has none; empty before the first squitter).
std::array<std::string, 4> ChannelRowTexts(double hz, const program::ChannelCounters& counters);

// Every channel's bursts, newest first, as the text box shows them: each burst's text (headed
// by its channel) goes in front, and as much older text is kept behind it as one decoder keeps.
// Any thread.
class NewestFirstText {
public:
    void Add(std::string_view text);
    std::string Text() const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::string text_;
};

}  // namespace kavrik::window
