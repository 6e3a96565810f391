/*
 * Turns a map scene and a view into a painted picture. DrawMap clips to the view and paints the
 * backdrop, sea, graticule and land, then lays out every label once. It then draws the stations
 * with their names, each layer's labels, and last every layer's dots on top. Label layout first
 * records the screen box of each visible point and station mark as taken, then places each label
 * in turn through PlaceLabel and adds it to the taken set, so earlier labels keep their places and
 * all point labels come before station names. FindPointAt answers hovering with the same
 * projection the drawing uses.
 */
#include "ui/map/map_render.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kavrik::map {
namespace {

const QColor kSea(0xD4, 0xE4, 0xF0);
const QColor kLand(0xEE, 0xE8, 0xD5);
const QColor kCoast(0x9A, 0x8F, 0x70);
const QColor kGraticule(0xBC, 0xCE, 0xDC);
const QColor kLabelBackground(0x10, 0x18, 0x28, 0xC8);
const QColor kStation(0x70, 0x30, 0x30);
const QColor kHeardStation(0xE0, 0x40, 0x10);

constexpr double kStationHalfSide = 3.0;
constexpr double kHeardStationHalfSide = 4.5;

// Reads the reference with red in the lowest byte, green in the next and blue in the third,
// ignoring the top byte; 0x0000FF gives pure red.
QColor ToQColor(ColourRef colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The view projects linearly, so the screen point of longitude 0, latitude 0 is the offset and
// Scale pixels per degree the factor on both axes. The y factor is negated because latitude grows
// upward while screen y grows downward. Land paths in degrees can then be drawn without projecting
// each vertex.
QTransform WorldToScreen(const MapView& view) {
    const QPointF origin = view.ToScreen(0.0, 0.0);
    const double s = view.Scale();
    return QTransform(s, 0.0, 0.0, -s, origin.x(), origin.y());
}

void DrawWorld(QPainter& painter, const MapScene& scene, const MapView& view) {
    const QSizeF size = view.Size();
    // This backdrop shows wherever the world rectangle does not cover the window, such as side
    // bands at zoom 1 when the window is more than twice as wide as high.
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor(0x9C, 0xA8, 0xB4));
    const QRectF world(view.ToScreen(-180.0, 90.0), view.ToScreen(180.0, -90.0));
    painter.fillRect(world, kSea);

    painter.setRenderHint(QPainter::Antialiasing, false);
    // A pen width of 0 draws one-pixel lines at any zoom; the lines are axis-aligned, so
    // antialiasing is not needed.
    painter.setPen(QPen(kGraticule, 0));
    // Meridians every 30 degrees, leaving out ±180, which are the edges of the world rectangle.
    for (int lon = -150; lon <= 150; lon += 30) {
        painter.drawLine(view.ToScreen(lon, 90.0), view.ToScreen(lon, -90.0));
    }
    // Parallels at -60, -30, 0, 30 and 60; the poles are the rectangle's edges.
    for (int lat = -60; lat <= 60; lat += 30) {
        painter.drawLine(view.ToScreen(-180.0, lat), view.ToScreen(180.0, lat));
    }

    if (scene.land && !scene.land->polygons.empty()) {
        painter.save();
        // The world transform is combined with the painter's current one, so the path in degrees
        // lands on the same pixels as ToScreen.
        painter.setTransform(WorldToScreen(view), true);
        // The fill without antialiasing costs a third; the smooth coastline drawn over it
        // hides its stairs.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(scene.land->path, kLand);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen coast(kCoast, 1.0);
        // Cosmetic keeps the coastline one pixel wide; otherwise the transform would scale its
        // width by Scale pixels per degree.
        coast.setCosmetic(true);
        painter.strokePath(scene.land->path, coast);
        // Restoring drops the world transform, so the drawing after this is in pixels again.
        painter.restore();
    }
}

QFont StationFont(bool heard) {
    // LayOutLabels measures with the same font DrawStations draws with, so each box fits its text,
    // including the wider bold name of the heard station.
    QFont font(QStringLiteral("Arial"), 7);
    font.setBold(heard);
    return font;
}

QFont LayerFont(const PointLayer& layer) {
    // An empty family falls back to Arial; measuring and drawing both go through here.
    QFont font(layer.fontFamily.empty() ? QStringLiteral("Arial") : QString::fromStdString(layer.fontFamily), kLabelPointSize);
    font.setItalic(layer.italic);
    return font;
}

double StationHalfSide(const StationMark& station) { return station.heard ? kHeardStationHalfSide : kStationHalfSide; }

// True when p lies inside the picture widened by margin on every side. With margin 3, a dot whose
// centre is 2 pixels left of the window is kept because part of it still shows.
bool Near(QPointF p, const QRectF& picture, double margin) {
    return picture.adjusted(-margin, -margin, margin, margin).contains(p);
}

// Where every label goes: aircraft first (they matter most), then stations, each clear of
// every mark and of the labels placed before it where the picture leaves room.
struct LabelLayout {
    // Indexed like layer.points, one vector per scene layer, so DrawLabels can walk both together.
    std::vector<std::vector<QRectF>> layers;  // per layer, per point; empty rect: not drawn
    // One rect per station in scene.stations order.
    std::vector<QRectF> stations;
};

// Marks are all entered into taken before any label is placed, so no label covers any mark, even
// one whose own label comes later.
LabelLayout LayOutLabels(const MapScene& scene, const MapView& view) {
    const QRectF picture(QPointF(0, 0), view.Size());
    std::vector<QRectF> taken;
    for (const PointLayer& layer : scene.layers) {
        for (const MapPoint& point : layer.points) {
            const QPointF p = view.ToScreen(point.longitude, point.latitude);
            if (!Near(p, picture, kPointRadius)) continue;
            // The box is the dot plus one pixel on each side. With kPointRadius 3 it is 8 by 8,
            // covering the dot of radius 3.5 drawn with its one-pixel outline.
            taken.emplace_back(p.x() - kPointRadius - 1, p.y() - kPointRadius - 1, 2 * kPointRadius + 2, 2 * kPointRadius + 2);
        }
    }
    for (const StationMark& station : scene.stations) {
        const QPointF p = view.ToScreen(station.longitude, station.latitude);
        const double half = StationHalfSide(station);
        if (Near(p, picture, half)) taken.emplace_back(p.x() - half, p.y() - half, 2 * half, 2 * half);
    }

    LabelLayout layout;
    for (const PointLayer& layer : scene.layers) {
        const QFontMetricsF metrics(LayerFont(layer));
        // Sized to the point count so indices match layer.points even where points get no label.
        std::vector<QRectF>& rects = layout.layers.emplace_back(layer.points.size());
        for (std::size_t i = 0; i < layer.points.size(); ++i) {
            const MapPoint& point = layer.points[i];
            if (point.label.empty()) continue;
            const QPointF p = view.ToScreen(point.longitude, point.latitude);
            // Text advance plus 4 pixels of padding inside the dark background box.
            const QSizeF size(metrics.horizontalAdvance(QString::fromStdString(point.label)) + 4.0, metrics.height());
            // A label can reach the picture only if its point is within the label width, the gap
            // and the dot radius of the edge; points further out keep an empty rect.
            if (!Near(p, picture, size.width() + kLabelGap + kPointRadius)) continue;
            rects[i] = PlaceLabel(p, kPointRadius + 1.0, size, picture, taken);
            taken.push_back(rects[i]);
        }
    }
    layout.stations.resize(scene.stations.size());
    for (std::size_t i = 0; i < scene.stations.size(); ++i) {
        const StationMark& station = scene.stations[i];
        // The font is chosen per station because the heard station's bold name is wider.
        const QFontMetricsF metrics(StationFont(station.heard));
        const QPointF p = view.ToScreen(station.longitude, station.latitude);
        const QSizeF size(metrics.horizontalAdvance(QString::fromStdString(station.name)) + 2.0, metrics.height());
        // The larger heard-station half side is used as the margin for every station, which covers
        // both mark sizes.
        if (!Near(p, picture, size.width() + kLabelGap + kHeardStationHalfSide)) continue;
        layout.stations[i] = PlaceLabel(p, StationHalfSide(station), size, picture, taken);
        taken.push_back(layout.stations[i]);
    }
    return layout;
}

void DrawStations(QPainter& painter, const MapScene& scene, const MapView& view, const std::vector<QRectF>& labels) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t i = 0; i < scene.stations.size(); ++i) {
        const StationMark& station = scene.stations[i];
        const QPointF p = view.ToScreen(station.longitude, station.latitude);
        const double half = StationHalfSide(station);
        // The pen and brush are set again for each station because drawing a name leaves the pen
        // in the mark colour.
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(station.heard ? kHeardStation : kStation);
        // The square matches its taken box: 6 by 6, or 9 by 9 for the heard station.
        painter.drawRect(QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half));
        if (labels[i].isEmpty()) continue;
        painter.setFont(StationFont(station.heard));
        painter.setPen(station.heard ? kHeardStation : kStation);
        painter.drawText(labels[i], Qt::AlignCenter, QString::fromStdString(station.name));
    }
}

void DrawLabels(QPainter& painter, const PointLayer& layer, const std::vector<QRectF>& labels) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(LayerFont(layer));
    // One pen colour serves the whole layer.
    painter.setPen(ToQColor(layer.labelColour));
    for (std::size_t i = 0; i < layer.points.size(); ++i) {
        if (labels[i].isEmpty()) continue;
        painter.fillRect(labels[i], kLabelBackground);
        painter.drawText(labels[i], Qt::AlignCenter, QString::fromStdString(layer.points[i].label));
    }
}

// A point is skipped when its centre is more than radius + 1 outside the picture, because then
// none of its outlined dot would show.
void DrawPoints(QPainter& painter, const PointLayer& layer, const MapView& view) {
    const QRectF picture(QPointF(0, 0), view.Size());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::white, 1.0));
    painter.setBrush(ToQColor(layer.pointColour));
    for (const MapPoint& point : layer.points) {
        const QPointF p = view.ToScreen(point.longitude, point.latitude);
        if (!Near(p, picture, kPointRadius + 1.0)) continue;
        painter.drawEllipse(p, kPointRadius + 0.5, kPointRadius + 0.5);
    }
}

}  // namespace

// QRgb keeps blue in the lowest byte and alpha in the top one, which is masked off; reference
// 0x0000FF (red) becomes 0xFF0000.
unsigned ColourRefToRgb(ColourRef colour) { return ToQColor(colour).rgb() & 0xFFFFFFu; }

// The order of the candidate array is the order of preference. For a mark at (100, 50) with half 3
// and a 40 by 12 label, the right candidate is (107, 44, 40, 12): side is 3 + 4 = 7, and the label
// is centred vertically.
QRectF PlaceLabel(QPointF at, double half, QSizeF size, const QRectF& picture, const std::vector<QRectF>& taken) {
    const double w = size.width();
    const double h = size.height();
    const double side = half + kLabelGap;  // clear of the mark, beside it
    const double over = half + 1.0;        // clear of the mark, above or below it
    const QRectF candidates[] = {
        {at.x() + side, at.y() - h / 2, w, h},      // right
        {at.x() - side - w, at.y() - h / 2, w, h},  // left
        {at.x() + 1.0, at.y() - over - h, w, h},    // above, to the right
        {at.x() + 1.0, at.y() + over, w, h},        // below, to the right
        {at.x() - 1.0 - w, at.y() - over - h, w, h}, {at.x() - 1.0 - w, at.y() + over, w, h},
    };
    for (const QRectF& c : candidates) {
        if (!picture.contains(c)) continue;
        // QRectF::intersects needs a shared area, so rects that only touch along an edge count as
        // clear.
        if (std::none_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(c); })) return c;
    }
    // Crowded: beside the mark all the same, on the side that stays in the picture if any;
    // what leaves the picture is clipped at its edge.
    if (picture.contains(candidates[0])) return candidates[0];
    if (picture.contains(candidates[1])) return candidates[1];
    return candidates[0];
}

void DrawMap(QPainter& painter, const MapScene& scene, const MapView& view) {
    // Saving keeps the clip and render hints set here from reaching the caller, such as paintEvent
    // when it draws the hover strip afterwards.
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), view.Size()));
    DrawWorld(painter, scene, view);
    // Layout runs after the world is drawn but before any mark is drawn.
    const LabelLayout labels = LayOutLabels(scene, view);
    DrawStations(painter, scene, view, labels.stations);
    // Labels first, points over them: a label may hide part of another but never a position.
    for (std::size_t l = 0; l < scene.layers.size(); ++l) DrawLabels(painter, scene.layers[l], labels.layers[l]);
    // Dots of later layers cover those of earlier layers.
    for (const PointLayer& layer : scene.layers) DrawPoints(painter, layer, view);
    painter.restore();
}

// Layers are searched from the last drawn, the topmost. The search returns from the first layer
// that holds any point within kHoverDistance, taking the nearest point in that layer, so a closer
// point in a lower layer loses.
std::optional<PointHit> FindPointAt(const MapScene& scene, const MapView& view, QPointF screen) {
    std::optional<PointHit> best;
    double bestDistance = kHoverDistance;
    for (int l = static_cast<int>(scene.layers.size()) - 1; l >= 0; --l) {
        const std::vector<MapPoint>& points = scene.layers[static_cast<std::size_t>(l)].points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QPointF p = view.ToScreen(points[i].longitude, points[i].latitude);
            const double d = std::hypot(p.x() - screen.x(), p.y() - screen.y());
            // The <= keeps the later of two equally distant points; a point exactly kHoverDistance
            // away still counts.
            if (d <= bestDistance) {
                bestDistance = d;
                best = PointHit{l, static_cast<int>(i)};
            }
        }
        if (best) return best;
    }
    return best;
}

}  // namespace kavrik::map
