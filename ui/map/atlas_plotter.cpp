/*
 * Keeps at most one map linked and redraws its single aircraft layer from the shared aircraft
 * table. AtlasStart makes a map through the factory, or warns and fails, then sends the table's
 * named aircraft; RefreshChangedAircraft resends them only after the table reports a position
 * change; AtlasStop and a user close drop the link, after which AtlasPlot does nothing. Each plot
 * clears every layer and builds one new layer, so the map shows only the latest set.
 */
#include "ui/map/atlas_plotter.h"

#include <utility>

#include "protocol/coded_angle.h"

namespace kavrik::map {

double AngleToDegrees(std::uint32_t code) { return protocol::CodedAngleDegrees(code); }

std::vector<PlotEntry> BuildPlotEntries(const std::array<protocol::AircraftEntry, protocol::kAircraftEntries>& entries) {
    std::vector<PlotEntry> plot;
    plot.reserve(entries.size());
    for (const protocol::AircraftEntry& e : entries) {
        if (!e.inUse) continue;
        // Flight id wins over registration; an entry with neither has no label and is not plotted.
        const std::string& label = e.flightId.empty() ? e.registration : e.flightId;
        if (label.empty()) continue;
        plot.push_back(PlotEntry{e.latitude, e.longitude, label});
    }
    return plot;
}

std::vector<MapPoint> BuildPointData(const PlotEntry* entries, int count) {
    std::vector<MapPoint> points;
    if (entries == nullptr || count <= 0) return points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const PlotEntry& e = entries[i];
        points.push_back(
            MapPoint{static_cast<float>(AngleToDegrees(e.longitude)), static_cast<float>(AngleToDegrees(e.latitude)), e.label});
    }
    return points;
}

AtlasPlotter::AtlasPlotter(protocol::AircraftTable& table, MapPortFactory makeMap, platform::MessageBoxes& messages)
    : table_(table), makeMap_(std::move(makeMap)), messages_(messages) {}

AtlasPlotter::~AtlasPlotter() = default;

bool AtlasPlotter::AtlasStart() {
    // A second start must not leave the first map behind, open and unowned.
    AtlasStop();
    // An empty factory counts as a map that cannot be made.
    MapPortHandle map = makeMap_ ? makeMap_() : MapPortHandle{};
    if (!map) {
        messages_.Show(nullptr, kMapMessageCaption, std::string(kMapMissingText) + std::string(kMapVendorAddress),
                       platform::MessageIcon::Warning);
        return false;
    }
    map_ = std::move(map);
    map_->SetClosedHandler([this] { MapClosedByUser(); });
    map_->Place(kMapLeft, kMapTop, kMapWidth, kMapHeight);
    map_->SetVisible(true);
    // The aircraft reported while the box was unchecked are on the map at once, not after their
    // next report; the refresh carries on from here.
    const std::vector<PlotEntry> entries = BuildPlotEntries(table_.Entries());
    if (!entries.empty()) AtlasPlot(entries.data(), static_cast<int>(entries.size()));
    return true;
}

void AtlasPlotter::AtlasStop() {
    if (!map_) return;
    map_->SetVisible(false);
    map_.reset();
}

void AtlasPlotter::RefreshChangedAircraft() {
    if (!table_.ClearPositionChanges()) return;
    const std::vector<PlotEntry> entries = BuildPlotEntries(table_.Entries());
    // Sent even when empty, so the last aircraft leaving the table clears the map; BuildPointData
    // returns no points for the null pointer an empty vector may give.
    AtlasPlot(entries.data(), static_cast<int>(entries.size()));
}

void AtlasPlotter::AtlasPlot(const PlotEntry* entries, int count) {
    if (!map_) return;
    std::vector<MapPoint> points = BuildPointData(entries, count);
    map_->BeginUpdate();
    map_->ClearLayers();
    const int layer = map_->AddLayer();
    map_->SetLabelColour(layer, kAircraftLabelColour);
    map_->SetLabelFont(layer, kAircraftLabelFont, false);
    map_->SetPointColour(layer, kAircraftPointColour);
    map_->SetPoints(layer, std::move(points));
    map_->EndUpdate();
}

void AtlasPlotter::MapClosedByUser() {
    // The window is already going away: only the link is dropped, nothing more is asked of it.
    map_.reset();
    if (onMapClosedByUser) onMapClosedByUser();
}

}  // namespace kavrik::map
