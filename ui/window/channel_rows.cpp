/*
 * Formats the channel strip's texts and keeps the shared newest-first text. NewestFirstText puts
 * each new text in front of at most OutputSink::kOlderWindowTextKept characters of what it held,
 * all under one mutex, so threads that add and read always see whole texts.
 */
#include "channel_rows.h"

#include <algorithm>
#include <cstdio>

#include "protocol/output_sink.h"

namespace kavrik::window {

std::string ChannelName(double hz) {
    char text[48];
    // One decimal of kHz: 8927000 Hz gives "8927.0 kHz".
    std::snprintf(text, sizeof text, "%.1f kHz", hz / 1000.0);
    return text;
}

std::array<std::string, 4> ChannelRowTexts(double hz, const program::ChannelCounters& counters) {
    const program::ChannelCounters::Station station = counters.LastStation();
    std::string heard;
    if (station.id >= 0) {
        // Trailing spaces are trimmed so that a padded name still compares equal to "UNKNOWN".
        heard = station.name;
        while (!heard.empty() && heard.back() == ' ') heard.pop_back();
        // A station the names file leaves out is told by its id.
        if (heard.empty() || heard == "UNKNOWN") heard = "ID " + std::to_string(station.id);
    }
    return {ChannelName(hz), std::to_string(counters.Bursts()), std::to_string(counters.Squitters()), heard};
}

void NewestFirstText::Add(std::string_view text) {
    std::lock_guard<std::mutex> hold(lock_);
    std::string updated;
    // If the limit were 4 with 10 characters held, the new text would be followed by the first 4
    // of them, the newest, and the rest dropped.
    const std::size_t kept = std::min(text_.size(), protocol::OutputSink::kOlderWindowTextKept);
    updated.reserve(text.size() + kept);
    updated.append(text);
    updated.append(text_, 0, kept);
    text_.swap(updated);
}

std::string NewestFirstText::Text() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
}

void NewestFirstText::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    text_.clear();
}

}  // namespace kavrik::window
