// Where decoded bursts go out: the decoder's texts for the main window (or the standard
// output), the daily and Airmaster logs, the live feed of ACARS messages and aircraft, and each
// burst's records. The program implements these ports; tests record the calls. The decoder
// calls the window port, the daily log and the aircraft feed as it decodes; the program's
// fan-out hands on each burst's records and ACARS messages. The modem's own outputs (the
// spectrum block, "Listening") and the clock restart do not pass through here.
//
// Threads: every operation may be called on the capture thread (decoding) and, for the
// aircraft-list and details operations, on the window thread too (ageing, "Delete", details).
// The aircraft-list calls are made while the aircraft table's lock is held, so an
// implementation must not wait for the window thread: it queues the change and returns.
#pragma once

#include <string_view>

#include "protocol/squitter_record.h"

namespace kavrik::protocol {

struct AircraftEntry;

class WindowPort {
public:
    virtual ~WindowPort() = default;
    virtual void SetStatusLine(std::string_view text) = 0;       // status line, control 1014
    virtual void SetSquitterLine(std::string_view text) = 0;     // squitter summary, 1018
    virtual void SetAircraftDetails(std::string_view text) = 0;  // aircraft details, 1037
    // The aircraft list (1012): the flight id goes in at the given position, which is always
    // the current end of the list (the table keeps count).
    virtual void AircraftListInsert(int position, std::string_view flightId) = 0;
    virtual void AircraftListReset() = 0;
    // A copy of the squitter just decoded, for the Squitters window; must not wait.
    virtual void PostSquitterUpdate(const SquitterRecord& record) = 0;
    // The window text has new text in front; repaint when convenient.
    virtual void WindowTextChanged() = 0;
    // The text of one burst, as it is flushed in front of the window text (the headless
    // program prints it). Capture thread.
    virtual void FrameFlushed(std::string_view text) { (void)text; }
};

class LogPort {
public:
    virtual ~LogPort() = default;
    // Appends the text to the daily log file.
    virtual void WriteDailyLog(std::string_view text) = 0;
    // Appends one ACARS message text (lines end in "\n") to the Airmaster log. The program calls
    // it, with each burst's messages, only while "Airmaster Logs" is on; the decoder never does.
    virtual void WriteAirmasterLog(std::string_view text) = 0;
};

class FeedPort {
public:
    virtual ~FeedPort() = default;
    // One decoded ACARS message text (the one the Airmaster log gets), whatever the options; the
    // program calls it with each burst's messages, the decoder never does.
    virtual void PublishLiveData(std::string_view text) = 0;
    // An aircraft's entry changed (position report); called with the table lock held.
    virtual void PublishAircraft(const AircraftEntry& entry) = 0;
};

class NullWindowPort : public WindowPort {
public:
    void SetStatusLine(std::string_view) override {}
    void SetSquitterLine(std::string_view) override {}
    void SetAircraftDetails(std::string_view) override {}
    void AircraftListInsert(int, std::string_view) override {}
    void AircraftListReset() override {}
    void PostSquitterUpdate(const SquitterRecord&) override {}
    void WindowTextChanged() override {}
};

class NullLogPort : public LogPort {
public:
    void WriteDailyLog(std::string_view) override {}
    void WriteAirmasterLog(std::string_view) override {}
};

// Receives each burst's decoded records once the burst is decoded, before its text is printed
// (capture thread). Outputs other than the text (JSON lines) hang here; the program hands the
// records over.
struct BurstRecords;

class RecordPort {
public:
    virtual ~RecordPort() = default;
    virtual void PublishBurst(const BurstRecords& records) = 0;
};

class NullFeedPort : public FeedPort {
public:
    void PublishLiveData(std::string_view) override {}
    void PublishAircraft(const AircraftEntry&) override {}
};

}  // namespace kavrik::protocol
