/*
 * Decodes a squitter's 66 bytes into a SquitterRecord once its CRC passes, and turns a record into
 * the summary line and the detailed ACK and slot lines. Each text function comes in two forms. The
 * one taking TextLookups fetches the clock, the station name or the aircraft short label and calls
 * the other. That other form takes those texts ready-made, so a record can be printed later
 * without the tables.
 */
#include "protocol/squitter.h"

#include "protocol/crc.h"
#include "protocol/text_format.h"

namespace kavrik::protocol {
namespace {

// Indexed by the record's 2-bit change note.
constexpr std::array<const char*, 4> kChangeNotes{"GS UP", "FREQ CHANGE", "CHAN DOWN", "GS DOWN"};

// Places a 4-bit low part in bits 0..3, the middle byte in bits 4..11 and the high byte in bits
// 12..19 of a 20-bit frequency bitmap.
std::uint32_t Bits20(unsigned low, unsigned mid, unsigned high) { return (low + mid * 16u + high * 4096u) & 0xFFFFF; }

}  // namespace

bool DecodeSquitterFields(std::span<const std::uint8_t> b, SquitterRecord& r) {
    r.valid = 0;
    if (!CheckFrameCrc(b, kSquitterBytes - 2)) return false;
    r.valid = 1;
    r.squitterVersion = (b[0] >> 1) & 7;
    r.loadFlag = (b[0] >> 4) & 1;
    r.iso8208 = (b[0] >> 5) & 1;
    r.changeNote = (b[0] >> 6) & 3;
    r.groundStationId = b[1] & 127;
    r.utcSync = b[1] >> 7;
    r.frameIndex = b[2] + (b[3] & 15) * 256;
    r.frameOffset = b[3] >> 4;
    // Every 3 little-endian bytes carry two 12-bit codes: the low 12 bits are the even code and
    // the high 12 bits the odd one. The 12 groups fill bytes 4..39.
    for (int g = 0; g < kAckCodes / 2; ++g) {
        const std::size_t at = 4 + 3 * static_cast<std::size_t>(g);
        const std::int32_t v = b[at] + b[at + 1] * 256 + b[at + 2] * 65536;
        r.ackCodes[2 * g] = v & 0xFFF;
        r.ackCodes[2 * g + 1] = v >> 12;
    }
    // Bytes 40..51, one per assignment.
    for (int s = 0; s < kSlotAssignments; ++s) r.slotAssignments[s] = b[40 + s];
    r.lowestPriority = b[52];
    // The table version's top 4 bits share byte 54 with the sender's frequency bitmap, which
    // starts in that byte's high nibble.
    r.tableVersion = b[53] + (b[54] & 15) * 256;
    // Station 0 is the sender, so its id and sync repeat the header's.
    r.stations[0] = {r.groundStationId, r.utcSync, Bits20(b[54] >> 4, b[55], b[56])};
    // Second station: id and sync in byte 57; bitmap in bytes 58 and 59 and the low nibble of 60.
    r.stations[1] = {b[57] & 127, b[57] >> 7, (b[58] + b[59] * 256u + (b[60] & 15) * 65536u)};
    // The third station's id byte straddles nibbles. The high nibble of byte 60 gives its low 4
    // bits and the low nibble of byte 61 its high 4 bits; bit 7 of the result is the sync flag.
    const int third = (b[60] >> 4) + (b[61] & 15) * 16;
    r.stations[2] = {third & 127, third >> 7, Bits20(b[61] >> 4, b[62], b[63])};
    return true;
}

std::string FormatAckCode(std::int32_t code, const TextLookups& lookups) {
    return FormatAckCode(code, lookups.AircraftShortLabel(code & 255));
}

std::string FormatAckCode(std::int32_t code, const std::string& shortLabel) {
    // The "ACK(...)" wrapper appears only when a flag in 0x100..0x800 is set. For example, code
    // 0x3A5 gives "ID A5 <label> ACK(12)".
    const bool any = (code & 0xF00) != 0;
    return Format("ID %.2X %s %s%s%s%s%s%s", code & 255, shortLabel.c_str(), any ? "ACK(" : "", (code & 0x100) ? "1" : "",
                  (code & 0x200) ? "2" : "", (code & 0x400) ? "3" : "", (code & 0x800) ? "4" : "", any ? ")" : "");
}

std::string FormatSlotAssignment(std::uint8_t value, const TextLookups& lookups) {
    // The label is looked up only for an aircraft's slot.
    if (value == 0 || value >= 254) return FormatSlotAssignment(value, std::string());
    return FormatSlotAssignment(value, lookups.AircraftShortLabel(value));
}

std::string FormatSlotAssignment(std::uint8_t value, const std::string& shortLabel) {
    switch (value) {
        case 0: return "Uplink or not assigned";
        case 254: return "Random Access";
        case 255: return "Reserved";
        default: return Format("AIR ID %.2X %s", value, shortLabel.c_str());
    }
}

std::string SquitterSummary(const SquitterRecord& r, const TextLookups& lookups) {
    return SquitterSummary(r, lookups.ClockText(), lookups.StationName(r.groundStationId));
}

// A utcSync other than 1 prints an empty field, keeping the spacing. The change note is masked to
// 2 bits, so any value indexes one of the four notes.
std::string SquitterSummary(const SquitterRecord& r, const std::string& clockText, const std::string& stationName) {
    std::string text = Format(" %s %s %s  DB = %d  SV = %d  ", clockText.c_str(), r.utcSync == 1 ? "UTC" : "",
                              stationName.c_str(), r.tableVersion, r.squitterVersion);
    text += kChangeNotes[static_cast<std::size_t>(r.changeNote & 3)];
    text += Format(" %s %s OFFSET %d", r.loadFlag == 1 ? "HEAVY" : "LIGHT", r.iso8208 == 1 ? "ISO 8208" : "", r.frameOffset);
    return text;
}

std::string FormatSquitterDetails(const SquitterRecord& r, const std::array<std::string, kAckCodes>& ackLabels,
                                  const std::array<std::string, kSlotAssignments>& assignmentLabels) {
    std::string text = "LPDU ACK codes\r\n";
    // Each code is tagged with its slot and frame from kAckSlots, in the same wire order as the
    // record's array.
    for (int i = 0; i < kAckCodes; ++i) {
        text += Format("ACK S%.2d(%s) %s\r\n", kAckSlots[i].slot, kAckSlots[i].frame,
                       FormatAckCode(r.ackCodes[i], ackLabels[static_cast<std::size_t>(i)]).c_str());
    }
    text += "Slot assignment codes\r\n";
    for (int i = 0; i < kSlotAssignments; ++i) {
        text += Format("ASN S%.2d (%s) %s\r\n", kAssignmentSlots[i].slot, kAssignmentSlots[i].frame,
                       FormatSlotAssignment(r.slotAssignments[i], assignmentLabels[static_cast<std::size_t>(i)]).c_str());
    }
    text += Format("Frame Index = %d * Frame offset = %d\r\n", r.frameIndex, r.frameOffset);
    // Only the low 4 bits of the stored byte are shown.
    text += Format("Lowest Priority accepted %d\r\n", r.lowestPriority & 15);
    return text;
}

}  // namespace kavrik::protocol
