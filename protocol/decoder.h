// The protocol decoder: turns each burst the modem hands over (through the program, which
// receives the modem's events) into decoded records (records.h), updating its state as it goes,
// then prints the records' text (text_formatter.h). It keeps the state that the records, the
// text and the windows need (squitter record and UTC clock, aircraft table, station names,
// system table and settings, display options, preamble report and slot, output sink). What else
// a burst's records feed (the JSON lines, its ACARS messages for the live feed and the Airmaster
// log) and what the clock's restart sets going are the program's business: DecodeBurst returns
// before the burst's text is printed, and says whether a valid squitter set the clock.
// Several decoders can run side by side, each keeping its own tables, or, one per channel of a
// wideband run, sharing the program's (shared_tables.h): then each is told its channel, which
// keeps apart the aircraft that stations on different frequencies gave the same ids. The wall
// clock (local time of the ACARS time stamp) is the system's unless one is handed in.
//
// Threads: the hand-over operations, DecodeSystemTablePacket and station data loading belong
// to the capture thread (before it starts, for LoadStationData; after it ends, for
// SaveStationData). The operations under "window thread" may be called while the capture thread
// decodes; they are guarded where they meet its state. Options may be set from any thread.
// Decoders sharing tables may decode on different threads, but one at a time (the program
// holds one lock around each); the tables guard themselves against the window thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/aircraft_table.h"
#include "protocol/burst_report.h"
#include "protocol/display_options.h"
#include "protocol/link_context.h"
#include "protocol/mpdu.h"
#include "protocol/output_sink.h"
#include "protocol/ports.h"
#include "protocol/records.h"
#include "protocol/shared_tables.h"
#include "protocol/squitter.h"
#include "protocol/station_data.h"
#include "protocol/text_lookups.h"
#include "protocol/wall_clock.h"

namespace kavrik::protocol {

class Decoder final : private TextLookups {
public:
    // The ports (and the clock) must outlive the decoder.
    Decoder(WindowPort& window, LogPort& log, FeedPort& feed);
    Decoder(WindowPort& window, LogPort& log, FeedPort& feed, const WallClock& clock);
    // One channel's decoder, with the tables of every channel (the feed is theirs). `channel`
    // tells this channel's aircraft from the others' in the shared aircraft table.
    Decoder(WindowPort& window, LogPort& log, const WallClock& clock, SharedTables& tables, int channel);

    // --- Capture thread: the modem's hand-over. DecodeBurst decodes one burst into Records(),
    // printing only what must leave at once (a system-table packet flushes the frame text);
    // PrintBurst prints the rest of its text and flushes it. Between the two the records may go
    // elsewhere too. DecodeBurst returns true when the bytes were a ground-station squitter with
    // a valid CRC: it has set the clock, whose 1-second tick then starts over. DispatchFrame is
    // both steps at once, for callers with nowhere else to send the records.
    bool DecodeBurst(std::span<const std::uint8_t> bytes);
    void PrintBurst();
    bool DispatchFrame(std::span<const std::uint8_t> bytes);
    void ReportPreamble(const modem::PreambleReport& report);
    void SetBurstSlot(int slot);

    // --- Capture thread: one system-table packet (the content of its HFNPDU). Its text stays in
    // the frame text until the next burst's end or FlushFrame.
    void DecodeSystemTablePacket(std::span<const std::uint8_t> content);
    void FlushFrame();

    // --- Start-up and exit: the files in the configs folder (once for decoders sharing tables).
    // Lines saying which files were ignored and why (StationData::Load).
    std::vector<std::string> LoadStationData(const std::filesystem::path& configs);
    bool SaveStationData(const std::filesystem::path& configs, std::string* failure = nullptr) const;

    // --- Window thread.
    void AgeAircraft();
    void DeleteAircraftAt(int listPosition);
    std::string ShowAircraftDetails(int listPosition);
    void TickSquitterClock();
    std::string WindowText() const;
    void ClearWindowText();
    // What the Squitters window's panes are built with (a record posted by
    // PostSquitterUpdate): station names, frequencies, aircraft labels, the clock.
    const TextLookups& Lookups() const { return *this; }
    // The same with the aircraft ids of `channel` of the tables this decoder shares: a record
    // another decoder posted (its `channel`) is labelled with them.
    class ChannelLookups;
    ChannelLookups LookupsOf(int channel) const;

    // --- Any thread.
    DisplayOptions& Options() { return options_; }
    std::int32_t SquitterClockSeconds() const { return clock_.Seconds(); }

    // --- Capture thread: inspection.
    const SquitterRecord& Squitter() const { return squitter_; }
    std::string_view FrameText() const { return sink_.FrameText(); }
    const std::string& PreambleReport() const { return report_.PreambleReport(); }
    AircraftTable& Aircraft() { return aircraft_; }
    StationData& Stations() { return stations_; }
    const StationData& Stations() const { return stations_; }
    // The records of the last burst (or of the one being decoded).
    const BurstRecords& Records() const { return records_; }

private:
    // TextLookups
    std::string StationName(int id) const override;
    std::string FrequencyList(int id, std::uint32_t bitmap) const override;
    std::string AircraftLabel(int aircraftId) const override;
    std::string AircraftShortLabel(int aircraftId) const override;
    std::string ClockText() const override;
    bool TableMatches() const override;
    std::int64_t StationFrequency(int id, int n) const override;

    void ReserveRecords();
    void DecodeSquitter();
    void DecodeDownlinkMpdu();
    void DecodeUplinkMpdu();
    void DecodeLpdu(LinkContext& context, const LpduSlice& slice);
    void DecodeHfnpdu(LinkContext& context, std::span<const std::uint8_t> bytes);
    // Returns the message's text (the one the live feed and the Airmaster log get).
    std::string DecodeAcars(const LinkContext& context, std::span<std::uint8_t> content);
    void DecodeSystemTable(std::span<const std::uint8_t> content, HfnpduUnit& unit);
    Party AircraftParty(int groundStationId, int aircraftId) const;
    std::vector<FrequencyRef> FrequencyRefs(int stationId, std::uint32_t bitmap) const;
    FrequencyRef FrequencyRefOf(int stationId, int id) const;
    // The HFNPDU record of the LPDU being decoded, made on first use.
    HfnpduUnit& CurrentHfnpdu();
    // Where a view into the burst's bytes lies in them, and the bytes of such a range, which the
    // ACARS layer changes in place.
    ByteRange RangeOf(std::span<const std::uint8_t> view) const;
    std::span<std::uint8_t> Writable(const ByteRange& range);

    SystemWallClock systemClock_;
    const WallClock& wallClock_;
    WindowPort& window_;
    DisplayOptions options_;
    OutputSink sink_;
    BurstReport report_;
    SquitterClock clock_;
    SquitterRecord squitter_;
    int lastStationId_ = 0;
    int lastFrameOffset_ = 0;
    std::unique_ptr<SharedTables> ownTables_;  // a decoder on its own
    AircraftTable& aircraft_;
    StationData& stations_;
    int channel_ = 0;
    SystemTableAssembly assembly_;  // this channel's system-table packets
    bool squitterReceived_ = false;
    BurstRecords records_;          // the burst being decoded (its bytes are the decoder's copy)
    std::size_t lpduRecord_ = 0;    // index of the LPDU being decoded in records_.units
    std::size_t printedUnits_ = 0;  // units of the burst whose text is printed
};

class Decoder::ChannelLookups final : public TextLookups {
public:
    ChannelLookups(const Decoder& decoder, int channel) : decoder_(decoder), channel_(channel) {}
    std::string StationName(int id) const override { return decoder_.Lookups().StationName(id); }
    std::string FrequencyList(int id, std::uint32_t bitmap) const override {
        return decoder_.Lookups().FrequencyList(id, bitmap);
    }
    std::string AircraftLabel(int aircraftId) const override { return decoder_.aircraft_.AircraftLabel(aircraftId, channel_); }
    std::string AircraftShortLabel(int aircraftId) const override {
        return decoder_.aircraft_.AircraftShortLabel(aircraftId, channel_);
    }
    std::string ClockText() const override { return decoder_.Lookups().ClockText(); }
    bool TableMatches() const override { return decoder_.Lookups().TableMatches(); }
    std::int64_t StationFrequency(int id, int n) const override { return decoder_.Lookups().StationFrequency(id, n); }

private:
    const Decoder& decoder_;
    int channel_;
};

inline Decoder::ChannelLookups Decoder::LookupsOf(int channel) const { return ChannelLookups(*this, channel); }

}  // namespace kavrik::protocol
