// What the map shows, as plain data: the land outlines, the ground stations and the layers of
// labelled points in drawing order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/map/land_shapes.h"
#include "ui/map/map_port.h"

namespace kavrik::map {

struct PointLayer {
    ColourRef labelColour = 0x000000;
    ColourRef pointColour = 0x000000;
    std::string fontFamily;
    bool italic = false;
    std::vector<MapPoint> points;
};

struct StationMark {
    int id = -1;  // ground-station id
    std::string name;
    float longitude = 0.0f;  // degrees
    float latitude = 0.0f;   // degrees
    bool heard = false;      // the station of the last squitter
};

struct MapScene {
    std::shared_ptr<const LandShapes> land;  // empty: no land drawn
    std::vector<StationMark> stations;
    std::vector<PointLayer> layers;
};

}  // namespace kavrik::map
