// Squitter decoding, the UTC clock derived from squitters, and the squitter texts: the
// summary line, the printed squitter and the Squitters window's panes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/squitter_record.h"
#include "protocol/text_lookups.h"

namespace kavrik::protocol {

// Decodes a squitter into the record. When the CRC fails (or fewer than 66 bytes are given)
// only record.valid is cleared and every other field keeps its value. Returns record.valid.
bool DecodeSquitterFields(std::span<const std::uint8_t> bytes, SquitterRecord& record);

// Seconds into the UTC day, set by each valid squitter and advanced once a second by the
// window thread's timer. Atomic: set on the capture thread, ticked and read on any thread.
class SquitterClock {
public:
    // index * 32 + (offset * 32) div 13 seconds.
    void Set(int frameIndex, int frameOffset) {
        seconds_.store(frameIndex * 32 + frameOffset * 32 / 13, std::memory_order_relaxed);
    }
    void Tick() { seconds_.fetch_add(1, std::memory_order_relaxed); }
    std::int32_t Seconds() const { return seconds_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> seconds_{0};
};

// "ID %.2X <label> ACK(1234)" with only the flags that are set; the label is the short label of
// the code's aircraft (the lookups' or the one given).
std::string FormatAckCode(std::int32_t code, const TextLookups& lookups);
std::string FormatAckCode(std::int32_t code, const std::string& shortLabel);
// "Uplink or not assigned", "Random Access", "Reserved" or "AIR ID %.2X <label>".
std::string FormatSlotAssignment(std::uint8_t value, const TextLookups& lookups);
std::string FormatSlotAssignment(std::uint8_t value, const std::string& shortLabel);
// The one-line summary: clock, sync, station, table and squitter versions, change note, load.
std::string SquitterSummary(const SquitterRecord& record, const TextLookups& lookups);
std::string SquitterSummary(const SquitterRecord& record, const std::string& clockText, const std::string& stationName);
// The lines "VERB" adds to a printed squitter: ACK codes, slot assignments, frame index and
// offset, lowest priority; with the short labels of the codes' aircraft.
std::string FormatSquitterDetails(const SquitterRecord& record, const std::array<std::string, kAckCodes>& ackLabels,
                                  const std::array<std::string, kSlotAssignments>& assignmentLabels);

// The Squitters window's memory: the last status of every station seen and the squitter
// shown before. Owned by the window, used on the window thread only.
struct SquittersWindowState {
    static constexpr int kStations = 100;  // ids 100..127 are not kept
    std::array<SquitterStation, kStations> stationStatus{};
    SquitterRecord previousSquitter{};
};

// The texts of the Squitters window's four panes.
struct SquittersWindowTexts {
    std::string acknowledgements;     // control 1026
    std::string assignments;          // control 1027
    std::string groundStationStatus;  // control 1028
    std::string stations;             // control 1030
};

// Builds the panes for a new squitter and updates the window's state; window thread.
SquittersWindowTexts UpdateSquittersWindow(const SquitterRecord& record, bool smartDisplay, SquittersWindowState& state,
                                           const TextLookups& lookups);

}  // namespace kavrik::protocol
