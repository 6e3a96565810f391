#include "ui/map/map_render.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kavrik::ui {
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

QColor ToQColor(ColourRef colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF));
}

QTransform WorldToScreen(const MapView& view) {
    const QPointF origin = view.ToScreen(0.0, 0.0);
    const double s = view.Scale();
    return QTransform(s, 0.0, 0.0, -s, origin.x(), origin.y());
}

// Left edge of a label of width `width` beside a point at x: right of it, or left of it when
// it would leave the picture on the right and fits on the left.
double LabelLeft(double x, double width, double pictureWidth, double halfSide) {
    const double right = x + halfSide + kLabelGap;
    if (right + width <= pictureWidth) return right;
    const double left = x - halfSide - kLabelGap - width;
    return left >= 0.0 ? left : right;
}

void DrawWorld(QPainter& painter, const MapScene& scene, const MapView& view) {
    const QSizeF size = view.Size();
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor(0x9C, 0xA8, 0xB4));
    const QRectF world(view.ToScreen(-180.0, 90.0), view.ToScreen(180.0, -90.0));
    painter.fillRect(world, kSea);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kGraticule, 0));
    for (int lon = -150; lon <= 150; lon += 30) {
        painter.drawLine(view.ToScreen(lon, 90.0), view.ToScreen(lon, -90.0));
    }
    for (int lat = -60; lat <= 60; lat += 30) {
        painter.drawLine(view.ToScreen(-180.0, lat), view.ToScreen(180.0, lat));
    }

    if (scene.land && !scene.land->polygons.empty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setTransform(WorldToScreen(view), true);
        QPen coast(kCoast, 1.0);
        coast.setCosmetic(true);
        painter.setPen(coast);
        painter.setBrush(kLand);
        painter.drawPath(scene.land->path);
        painter.restore();
    }
}

void DrawStations(QPainter& painter, const MapScene& scene, const MapView& view) {
    if (scene.stations.empty()) return;
    QFont font(QStringLiteral("Arial"), 7);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const StationMark& station : scene.stations) {
        const QPointF p = view.ToScreen(station.longitude, station.latitude);
        const double half = station.heard ? kHeardStationHalfSide : kStationHalfSide;
        const QRectF square(p.x() - half, p.y() - half, 2 * half, 2 * half);
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(station.heard ? kHeardStation : kStation);
        painter.drawRect(square);

        font.setBold(station.heard);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QString name = QString::fromStdString(station.name);
        const double width = metrics.horizontalAdvance(name);
        const double left = LabelLeft(p.x(), width, view.Size().width(), half);
        painter.setPen(station.heard ? kHeardStation : kStation);
        painter.drawText(QPointF(left, p.y() + metrics.ascent() - metrics.height() / 2.0), name);
    }
}

void DrawLayer(QPainter& painter, const PointLayer& layer, const MapView& view) {
    QFont font(layer.fontFamily.empty() ? QStringLiteral("Arial") : QString::fromStdString(layer.fontFamily), kLabelPointSize);
    font.setItalic(layer.italic);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QColor labelColour = ToQColor(layer.labelColour);
    const QColor pointColour = ToQColor(layer.pointColour);
    const double pictureWidth = view.Size().width();
    const QRectF picture(QPointF(0, 0), view.Size());

    // Labels first, points over them: a label may hide another label but never a position.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const MapPoint& point : layer.points) {
        if (point.label.empty()) continue;
        const QPointF p = view.ToScreen(point.longitude, point.latitude);
        if (!picture.adjusted(-400, -20, 400, 20).contains(p)) continue;
        const QString label = QString::fromStdString(point.label);
        const double width = metrics.horizontalAdvance(label);
        const double left = LabelLeft(p.x(), width, pictureWidth, kPointRadius + 1.0);
        const double top = p.y() - metrics.height() / 2.0;
        painter.fillRect(QRectF(left - 2.0, top, width + 4.0, metrics.height()), kLabelBackground);
        painter.setPen(labelColour);
        painter.drawText(QPointF(left, top + metrics.ascent()), label);
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::white, 1.0));
    painter.setBrush(pointColour);
    for (const MapPoint& point : layer.points) {
        const QPointF p = view.ToScreen(point.longitude, point.latitude);
        if (!picture.adjusted(-10, -10, 10, 10).contains(p)) continue;
        painter.drawEllipse(p, kPointRadius + 0.5, kPointRadius + 0.5);
    }
}

}  // namespace

unsigned ColourRefToRgb(ColourRef colour) {
    return ToQColor(colour).rgb() & 0xFFFFFFu;
}

void DrawMap(QPainter& painter, const MapScene& scene, const MapView& view) {
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), view.Size()));
    DrawWorld(painter, scene, view);
    DrawStations(painter, scene, view);
    for (const PointLayer& layer : scene.layers) DrawLayer(painter, layer, view);
    painter.restore();
}

std::optional<PointHit> FindPointAt(const MapScene& scene, const MapView& view, QPointF screen) {
    std::optional<PointHit> best;
    double bestDistance = kHoverDistance;
    for (int l = static_cast<int>(scene.layers.size()) - 1; l >= 0; --l) {
        const std::vector<MapPoint>& points = scene.layers[static_cast<std::size_t>(l)].points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QPointF p = view.ToScreen(points[i].longitude, points[i].latitude);
            const double d = std::hypot(p.x() - screen.x(), p.y() - screen.y());
            if (d <= bestDistance) {
                bestDistance = d;
                best = PointHit{l, static_cast<int>(i)};
            }
        }
        if (best) return best;
    }
    return best;
}

}  // namespace kavrik::ui
