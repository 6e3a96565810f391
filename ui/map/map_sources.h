// What the map shows beyond the aircraft layer, taken from the decoder's state: the ground
// stations of the system table that carry coordinates, and the details line of an aircraft
// on the map (the line the aircraft list's double-click shows).
#pragma once

#include <string>
#include <vector>

#include "protocol/aircraft_table.h"
#include "protocol/station_data.h"
#include "ui/map/map_scene.h"

namespace kavrik::map {

// One mark per record in use with a position (not both codes 0), named from the names table;
// `heardStation` (-1: none) is marked heard.
std::vector<StationMark> StationMarksOf(const protocol::SystemTable& table, const protocol::StationNameTable& names,
                                        int heardStation);

// The details line of the aircraft in use drawn as `point` (same label, same position);
// empty when there is none any more.
std::string AircraftDetailsOf(const std::array<protocol::AircraftEntry, protocol::kAircraftEntries>& entries,
                              const MapPoint& point);

}  // namespace kavrik::map
