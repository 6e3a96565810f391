/*
 * Builds map data from the decoder's tables. StationMarksOf turns the system table's records in
 * use into station marks in degrees, named from the names table. AircraftDetailsOf looks for the
 * aircraft entry that matches a map point and formats its details line.
 */
#include "ui/map/map_sources.h"

#include "ui/map/atlas_plotter.h"

namespace kavrik::map {

std::vector<StationMark> StationMarksOf(const protocol::SystemTable& table, const protocol::StationNameTable& names,
                                        int heardStation) {
    std::vector<StationMark> marks;
    const int count = table.RecordsInUse();
    for (int i = 0; i < count; ++i) {
        const protocol::StationRecord& r = table.records[static_cast<std::size_t>(i)];
        // Records whose codes are both 0 count as having no position and get no mark.
        if (r.longitude == 0 && r.latitude == 0) continue;
        StationMark mark;
        mark.id = r.id;
        mark.name = protocol::StationNameOf(names, r.id);
        mark.longitude = static_cast<float>(AngleToDegrees(static_cast<std::uint32_t>(r.longitude)));
        mark.latitude = static_cast<float>(AngleToDegrees(static_cast<std::uint32_t>(r.latitude)));
        // A negative heardStation never matches, so then no mark is heard.
        mark.heard = heardStation >= 0 && r.id == heardStation;
        marks.push_back(std::move(mark));
    }
    return marks;
}

std::string AircraftDetailsOf(const std::array<protocol::AircraftEntry, protocol::kAircraftEntries>& entries,
                              const MapPoint& point) {
    for (const protocol::AircraftEntry& e : entries) {
        if (!e.inUse) continue;
        // The label is the flight id, or the registration when the flight id is empty.
        const std::string& label = e.flightId.empty() ? e.registration : e.flightId;
        if (label != point.label) continue;
        // Positions are compared as floats in degrees for exact equality; an entry whose position
        // differs from the point's is passed over.
        if (static_cast<float>(AngleToDegrees(e.longitude)) != point.longitude ||
            static_cast<float>(AngleToDegrees(e.latitude)) != point.latitude) {
            continue;
        }
        return protocol::FormatAircraftDetails(e);
    }
    return {};
}

}  // namespace kavrik::map
