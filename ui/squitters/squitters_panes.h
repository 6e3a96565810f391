// What the Squitters window shows, as texts: the four panes for each new squitter, built from
// the squitter, the window's memory of what it showed before and the decoder's lookups
// (station names, frequencies, aircraft labels, the clock). No widgets: the window puts the
// texts in its panes, and tests read them as they are.
#pragma once

#include <array>
#include <string>

#include "protocol/squitter_record.h"
#include "protocol/text_lookups.h"

namespace kavrik::ui {

// The Squitters window's memory: the last status of every station seen and the squitter
// shown before. Owned by the window, used on the window thread only.
struct SquittersWindowState {
    static constexpr int kStations = 100;  // ids 100..127 are not kept
    std::array<protocol::SquitterStation, kStations> stationStatus{};
    protocol::SquitterRecord previousSquitter{};
};

// The texts of the Squitters window's four panes.
struct SquittersWindowTexts {
    std::string acknowledgements;     // control 1026
    std::string assignments;          // control 1027
    std::string groundStationStatus;  // control 1028
    std::string stations;             // control 1030
};

// Builds the panes for a new squitter and updates the window's state; window thread (the
// lookups are the decoder's, which guards what it shares with the capture thread).
SquittersWindowTexts UpdateSquittersWindow(const protocol::SquitterRecord& record, bool smartDisplay, SquittersWindowState& state,
                                           const protocol::TextLookups& lookups);

}  // namespace kavrik::ui
