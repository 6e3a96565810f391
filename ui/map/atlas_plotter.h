// Plots the aircraft of the aircraft table on a map while the "DxAtlas" box is checked.
// AtlasStart links a map (and places and shows it, with the named aircraft known so far),
// AtlasStop hides it and lets go of it; the map refresh sends the whole set of named aircraft
// again whenever a position has changed.
// The plotter reaches the map only through MapPort.
//
// Threads: window thread only (the check box, timer 4, the aircraft list's double-click). The
// aircraft table is written by the capture thread; the plotter reads it through its locked
// operations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/message_boxes.h"
#include "protocol/aircraft_table.h"
#include "ui/map/map_port.h"

namespace kavrik::map {

// Text of the warning when no map can be made: the prefix, then where the map is described
// (the map is our own, so its vendor's address is our manual's section on it).
inline constexpr std::string_view kMapMissingText = "DxAtlas not installed or working ";
inline constexpr std::string_view kMapVendorAddress = "KAVRIK Manual.htm#map";
// The warning's caption: the program's name, as on every box of the decoder's windows.
inline constexpr std::string_view kMapMessageCaption = "KAVRIK";

// Map window place and size at start, in pixels.
inline constexpr int kMapLeft = 50;
inline constexpr int kMapTop = 50;
inline constexpr int kMapWidth = 500;
inline constexpr int kMapHeight = 350;

// The aircraft layer's look.
inline constexpr ColourRef kAircraftLabelColour = 0xFFFF00;  // cyan
inline constexpr ColourRef kAircraftPointColour = 0x800000;  // navy
inline constexpr const char* kAircraftLabelFont = "Arial";

// A coded angle (20 bits, bit 19 west or south) as signed degrees, the same conversion the
// text and the feed use.
double AngleToDegrees(std::uint32_t code);

// One aircraft as the map refresh hands it to AtlasPlot.
struct PlotEntry {
    std::uint32_t latitude = 0;   // coded angle
    std::uint32_t longitude = 0;  // coded angle
    std::string label;            // flight id, else registration
};

// The plot entries of a table: every entry in use, in table order, labelled with its flight
// id or else its registration; entries with neither are left out. Positions are taken as they
// are, reported or not.
std::vector<PlotEntry> BuildPlotEntries(const std::array<protocol::AircraftEntry, protocol::kAircraftEntries>& entries);

// The points sent to the map for the entries: longitude and latitude in degrees (narrowed to
// float) and the label.
std::vector<MapPoint> BuildPointData(const PlotEntry* entries, int count);

class AtlasPlotter {
public:
    // The table and the message box must outlive the plotter.
    AtlasPlotter(protocol::AircraftTable& table, MapPortFactory makeMap, platform::MessageBoxes& messages);
    ~AtlasPlotter();
    AtlasPlotter(const AtlasPlotter&) = delete;
    AtlasPlotter& operator=(const AtlasPlotter&) = delete;

    // "DxAtlas" checked: links a map, places it at 50, 50, 500 x 350, shows it and sends the
    // named aircraft of the table (nothing when there are none). When no map
    // can be made, shows the warning and returns false (the box stays checked). Already linked:
    // the old link is let go first.
    bool AtlasStart();
    // "DxAtlas" unchecked, and the receiver's stop: hides the map and lets go of it.
    void AtlasStop();
    // Timer 4 and the aircraft list's double-click: clears the changed flags and, when any was
    // set, sends the current aircraft to the map (nothing is sent when not linked).
    void RefreshChangedAircraft();
    // Replaces the aircraft layer with the entries; nothing when not linked.
    void AtlasPlot(const PlotEntry* entries, int count);

    bool Linked() const { return map_ != nullptr; }

    // Runs after the user closed the map window and the link was dropped (the main window
    // unchecks its "DxAtlas" box here).
    std::function<void()> onMapClosedByUser;

private:
    void MapClosedByUser();

    protocol::AircraftTable& table_;
    MapPortFactory makeMap_;
    platform::MessageBoxes& messages_;
    MapPortHandle map_;
};

}  // namespace kavrik::map
