// Draws a map scene as a view sees it: the sea, the land, the graticule, the ground stations,
// then the point layers in order, each point a dot with its label beside it. Labels that would
// leave the picture are moved inside where they fit and clipped where they do not.
#pragma once

#include <QPointF>

#include <optional>

#include "ui/map/map_scene.h"
#include "ui/map/map_view.h"

class QPainter;

namespace kavrik::ui {

inline constexpr double kPointRadius = 3.0;    // pixels
inline constexpr double kLabelGap = 4.0;       // pixels between a point and its label
inline constexpr int kLabelPointSize = 8;
inline constexpr double kHoverDistance = 6.0;  // pixels

void DrawMap(QPainter& painter, const MapScene& scene, const MapView& view);

struct PointHit {
    int layer = 0;
    int index = 0;
};
// The point nearest `screen` within kHoverDistance, top layer first.
std::optional<PointHit> FindPointAt(const MapScene& scene, const MapView& view, QPointF screen);

// A colour reference as red, green, blue.
unsigned ColourRefToRgb(ColourRef colour);

}  // namespace kavrik::ui
