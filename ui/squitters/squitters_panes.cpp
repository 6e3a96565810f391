/*
 * Turns one decoded squitter into the four pane texts of the Squitters window, every line ending
 * in "\r\n". The acknowledgement and assignment texts come from the record, the ground-station
 * text from SquitterSummary, and the stations text from the state's per-id memory, which this call
 * first updates with the record's stations. The state's previousSquitter is read for the smart
 * display and then replaced by the record, so squitters must be passed in the order they arrived.
 */
#include "ui/squitters/squitters_panes.h"

#include "protocol/squitter.h"
#include "protocol/text_format.h"

namespace kavrik::ui {

using protocol::Format;
using protocol::FormatAckCode;
using protocol::FormatSlotAssignment;
using protocol::kAckCodes;
using protocol::kAckSlots;
using protocol::kAssignmentSlots;
using protocol::SquitterRecord;
using protocol::SquitterStation;

SquittersWindowTexts UpdateSquittersWindow(const SquitterRecord& r, bool smartDisplay, SquittersWindowState& state,
                                           const protocol::TextLookups& lookups) {
    SquittersWindowTexts texts;
    std::string& ack = texts.acknowledgements;
    for (int i = 0; i < kAckCodes; ++i) {
        // Blank lines go before entry 0 and before entries 2 and 14, splitting the list into three
        // groups.
        if (i == 0 || i == 2 || i == 14) ack += "\r\n";
        ack +=
            Format(" ACK S%.2d(%s) %s\r\n", kAckSlots[i].slot, kAckSlots[i].frame, FormatAckCode(r.ackCodes[i], lookups).c_str());
    }

    std::string& asn = texts.assignments;
    asn = "\r\n";
    const auto assignment = [&](int slot, const char* frame, std::uint8_t value) {
        asn += Format(" ASN S%.2d (%s) %s\r\n", slot, frame, FormatSlotAssignment(value, lookups).c_str());
    };
    // Smart display lists slots 1 and 2 first, from the previous squitter's entries 10 and 11, as
    // frame N+0. Otherwise this squitter's entries 10 and 11 follow the ten after a blank line, as
    // frame N+1.
    if (smartDisplay) {
        assignment(1, "N+0", state.previousSquitter.slotAssignments[10]);
        assignment(2, "N+0", state.previousSquitter.slotAssignments[11]);
        for (int i = 0; i < 10; ++i) assignment(kAssignmentSlots[i].slot, "N+0", r.slotAssignments[i]);
    } else {
        for (int i = 0; i < 10; ++i) assignment(kAssignmentSlots[i].slot, "N+0", r.slotAssignments[i]);
        asn += "\r\n";
        assignment(1, "N+1", r.slotAssignments[10]);
        assignment(2, "N+1", r.slotAssignments[11]);
    }

    texts.groundStationStatus = SquitterSummary(r, lookups);

    for (const SquitterStation& s : r.stations) {
        // Ids outside 0..kStations-1 are skipped so the index stays inside the array; a later
        // status for an id replaces the earlier one.
        if (s.id >= 0 && s.id < SquittersWindowState::kStations) {
            state.stationStatus[static_cast<std::size_t>(s.id)] = s;
        }
    }
    for (const SquitterStation& s : state.stationStatus) {
        // Only stored ids 1..16 are printed, in id order: a name line with "UTC" when utcSync is
        // 1, then the frequency list and a blank line.
        if (s.id < 1 || s.id > 16) continue;
        texts.stations += Format("%s %s\r\n", lookups.StationName(s.id).c_str(), s.utcSync == 1 ? "UTC" : "");
        texts.stations += Format("%s\r\n\r\n", lookups.FrequencyList(s.id, s.frequencies).c_str());
    }

    // Stored only after the texts are built, so the smart display above read the squitter before
    // this one.
    state.previousSquitter = r;
    return texts;
}

}  // namespace kavrik::ui
