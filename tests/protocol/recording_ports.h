// Ports that record what the decoder and the program's fan-out tell the window, the log and the feed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/aircraft_table.h"
#include "protocol/decoder.h"
#include "protocol/ports.h"
#include "ui/program/fan_out.h"

namespace kavrik::protocol::test {

class RecordingWindow : public WindowPort {
public:
    void SetStatusLine(std::string_view text) override { statusLine = text; }
    void SetSquitterLine(std::string_view text) override { squitterLine = text; }
    void SetAircraftDetails(std::string_view text) override { details = text; }
    void AircraftListInsert(int position, std::string_view flightId) override {
        if (position >= 0 && static_cast<std::size_t>(position) <= list.size()) {
            list.insert(list.begin() + position, std::string(flightId));
        }
        std::string call = "insert ";
        call += std::to_string(position);
        call += ' ';
        call += flightId;
        calls.push_back(call);
    }
    void AircraftListReset() override {
        list.clear();
        calls.push_back("reset");
    }
    void PostSquitterUpdate(const SquitterRecord& record) override { posted.push_back(record); }
    void WindowTextChanged() override { ++windowTextChanges; }
    void FrameFlushed(std::string_view text) override { flushed.emplace_back(text); }

    std::string statusLine = "Listening";
    std::string squitterLine;
    std::string details;
    std::vector<std::string> list;   // the aircraft list as the window would show it
    std::vector<std::string> calls;  // list operations in order
    std::vector<SquitterRecord> posted;
    std::vector<std::string> flushed;  // each burst's text as flushed, in order
    int windowTextChanges = 0;
};

class RecordingLog : public LogPort {
public:
    void WriteDailyLog(std::string_view text) override { written.emplace_back(text); }
    void WriteAirmasterLog(std::string_view text) override { airmaster.emplace_back(text); }
    std::vector<std::string> written;
    std::vector<std::string> airmaster;
};

class RecordingFeed : public FeedPort {
public:
    void PublishLiveData(std::string_view text) override { liveData.emplace_back(text); }
    void PublishAircraft(const AircraftEntry& entry) override { published.push_back(entry); }
    std::vector<std::string> liveData;
    std::vector<AircraftEntry> published;
};

// A decoder with recording ports and a wall clock pinned just after midnight UTC, while local
// time is still the evening before.
struct DecoderFixture {
    RecordingWindow window;
    RecordingLog log;
    RecordingFeed feed;
    FixedWallClock clock{{2024, 5, 4, 22, 59, 30}, {2024, 5, 5, 0, 0, 30}};
    Decoder decoder{window, log, feed, clock};
    program::FanOut events{decoder, window, log, feed};
    int clockSets = 0;  // bursts that said a valid squitter set the clock

    // Hands a burst over as the modem does, through the program's fan-out, and returns the text
    // its end flushed (empty when it printed nothing).
    std::string Burst(const std::vector<std::uint8_t>& bytes) {
        const std::size_t before = window.flushed.size();
        if (events.DispatchFrame(bytes)) ++clockSets;
        return window.flushed.size() > before ? window.flushed.back() : std::string();
    }
};

}  // namespace kavrik::protocol::test
