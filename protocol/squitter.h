// Squitter decoding, the UTC clock derived from squitters, and the squitter texts: the
// summary line and the printed squitter.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/squitter_record.h"
#include "protocol/text_lookups.h"

namespace kavrik::protocol {

// Where each ACK code and each slot assignment stands, in wire order: its slot and frame.
struct SlotName {
    int slot;
    const char* frame;
};

inline constexpr std::array<SlotName, kAckCodes> kAckSlots{{
    {11, "N-3"}, {12, "N-3"}, {1, "N-2"}, {2, "N-2"},  {3, "N-2"},  {4, "N-2"},  {5, "N-2"}, {6, "N-2"},
    {7, "N-2"},  {8, "N-2"},  {9, "N-2"}, {10, "N-2"}, {11, "N-2"}, {12, "N-2"}, {1, "N-1"}, {2, "N-1"},
    {3, "N-1"},  {4, "N-1"},  {5, "N-1"}, {6, "N-1"},  {7, "N-1"},  {8, "N-1"},  {9, "N-1"}, {10, "N-1"},
}};

inline constexpr std::array<SlotName, kSlotAssignments> kAssignmentSlots{{
    {3, "N+0"},
    {4, "N+0"},
    {5, "N+0"},
    {6, "N+0"},
    {7, "N+0"},
    {8, "N+0"},
    {9, "N+0"},
    {10, "N+0"},
    {11, "N+0"},
    {12, "N+0"},
    {1, "N+1"},
    {2, "N+1"},
}};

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

}  // namespace kavrik::protocol
