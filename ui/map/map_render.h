// Draws a map scene as a view sees it: the sea, the graticule, the land, the ground stations,
// then the point layers, each point a dot with its label beside it. Labels are laid out so they
// keep clear of the marks and of each other where there is room, stay inside the picture where
// they fit and are clipped at its edge where they do not.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

#include "ui/map/map_scene.h"
#include "ui/map/map_view.h"

class QPainter;

namespace kavrik::map {

inline constexpr double kPointRadius = 3.0;  // pixels
inline constexpr double kLabelGap = 4.0;     // pixels between a point and its label
inline constexpr int kLabelPointSize = 8;
inline constexpr double kHoverDistance = 6.0;  // pixels

void DrawMap(QPainter& painter, const MapScene& scene, const MapView& view);

// Where a label of `size` goes beside a mark of half side `half` at `at`: the first of right,
// left, above right, below right, above left and below left that lies inside `picture` and
// clear of every rectangle `taken`; when none is, right (or left when only that stays in the
// picture), overlapping. The label never covers its own mark.
QRectF PlaceLabel(QPointF at, double half, QSizeF size, const QRectF& picture, const std::vector<QRectF>& taken);

struct PointHit {
    int layer = 0;
    int index = 0;
};
// The point nearest `screen` within kHoverDistance, top layer first.
std::optional<PointHit> FindPointAt(const MapScene& scene, const MapView& view, QPointF screen);

// A colour reference as red, green, blue.
unsigned ColourRefToRgb(ColourRef colour);

}  // namespace kavrik::map
