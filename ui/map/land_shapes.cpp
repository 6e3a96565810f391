/*
 * Turns GeoJSON bytes into land polygons and one drawable path. ReadObject walks collections and
 * features depth-first up to a nesting limit, handing Polygon and MultiPolygon coordinates to
 * ReadPolygon, which keeps a polygon only when its first ring survives ReadRing's point checks.
 * ReadLandShapes rejects input that is not a JSON object with a string type, then builds the path
 * once after all polygons are read. FindLandFile only locates the file.
 */
#include "ui/map/land_shapes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace kavrik::map {
namespace {

// Deeper objects are ignored, so deeply nested collections cannot recurse without bound.
constexpr int kMaxNesting = 8;  // FeatureCollection > Feature > GeometryCollection > ...

Ring ReadRing(const QJsonValue& value) {
    Ring ring;
    if (!value.isArray()) return ring;
    const QJsonArray points = value.toArray();
    ring.reserve(static_cast<std::size_t>(points.size()));
    for (const QJsonValue& p : points) {
        if (!p.isArray()) continue;
        const QJsonArray xy = p.toArray();
        // Extra members such as altitude are ignored; a pair with a non-number is skipped.
        if (xy.size() < 2 || !xy[0].isDouble() || !xy[1].isDouble()) continue;
        const double lon = xy[0].toDouble();
        const double lat = xy[1].toDouble();
        if (!std::isfinite(lon) || !std::isfinite(lat)) continue;
        if (lon < -180.0 || lon > 180.0 || lat < -90.0 || lat > 90.0) continue;
        ring.emplace_back(lon, lat);
    }
    // Fewer than three valid points cannot enclose an area; an empty ring tells the caller to drop
    // it.
    if (ring.size() < 3) ring.clear();
    return ring;
}

void ReadPolygon(const QJsonValue& value, LandShapes& shapes) {
    if (!value.isArray()) return;
    LandPolygon polygon;
    for (const QJsonValue& r : value.toArray()) {
        Ring ring = ReadRing(r);
        // A rejected first ring drops the whole polygon; a rejected later ring just skips that
        // hole.
        if (ring.empty()) {
            // Without its outline a polygon's holes mean nothing.
            if (polygon.rings.empty()) return;
            continue;
        }
        polygon.rings.push_back(std::move(ring));
    }
    if (!polygon.rings.empty()) shapes.polygons.push_back(std::move(polygon));
}

void ReadObject(const QJsonObject& object, LandShapes& shapes, int depth) {
    if (depth > kMaxNesting) return;
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("FeatureCollection")) {
        for (const QJsonValue& f : object.value(QStringLiteral("features")).toArray()) {
            if (f.isObject()) ReadObject(f.toObject(), shapes, depth + 1);
        }
    } else if (type == QStringLiteral("Feature")) {
        const QJsonValue geometry = object.value(QStringLiteral("geometry"));
        if (geometry.isObject()) ReadObject(geometry.toObject(), shapes, depth + 1);
    } else if (type == QStringLiteral("GeometryCollection")) {
        for (const QJsonValue& g : object.value(QStringLiteral("geometries")).toArray()) {
            if (g.isObject()) ReadObject(g.toObject(), shapes, depth + 1);
        }
    } else if (type == QStringLiteral("Polygon")) {
        ReadPolygon(object.value(QStringLiteral("coordinates")), shapes);
    } else if (type == QStringLiteral("MultiPolygon")) {
        for (const QJsonValue& p : object.value(QStringLiteral("coordinates")).toArray()) ReadPolygon(p, shapes);
    }
}

}  // namespace

void LandShapes::BuildPath() {
    path = QPainterPath();
    // Odd-even fill leaves holes unpainted where they lie inside their outline, whatever direction
    // the rings are wound.
    path.setFillRule(Qt::OddEvenFill);
    for (const LandPolygon& polygon : polygons) {
        for (const Ring& ring : polygon.rings) {
            // front() is safe for rings from the reader, which keeps only rings of three or more
            // points.
            path.moveTo(ring.front());
            for (std::size_t i = 1; i < ring.size(); ++i) path.lineTo(ring[i]);
            path.closeSubpath();
        }
    }
}

std::size_t LandShapes::PointCount() const {
    std::size_t n = 0;
    for (const LandPolygon& p : polygons) {
        for (const Ring& r : p.rings) n += r.size();
    }
    return n;
}

LandReadResult ReadLandShapes(const QByteArray& geoJson) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(geoJson, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return {std::nullopt, QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset)};
    }
    if (!document.isObject()) return {std::nullopt, QStringLiteral("not a GeoJSON object")};
    const QJsonObject root = document.object();
    // An object whose type is a string but unknown passes here and yields empty shapes with no
    // error.
    if (!root.value(QStringLiteral("type")).isString()) return {std::nullopt, QStringLiteral("no GeoJSON type")};
    LandShapes shapes;
    ReadObject(root, shapes, 0);
    shapes.BuildPath();
    return {std::move(shapes), QString()};
}

QString FindLandFile() {
    const QString name = QStringLiteral("ne_110m_land.geojson");
    QStringList candidates;
    // applicationDirPath needs an application object; without one only the source data folder,
    // when compiled in, is tried.
    if (QCoreApplication::instance() != nullptr) {
        const QDir exe(QCoreApplication::applicationDirPath());
        candidates << exe.filePath(name) << exe.filePath(QStringLiteral("../share/kavrik/") + name);
    }
#ifdef KAVRIK_SOURCE_DATA_DIR
    candidates << QDir(QStringLiteral(KAVRIK_SOURCE_DATA_DIR)).filePath(name);
#endif
    for (const QString& c : candidates) {
        // The first existing regular file wins; cleanPath folds the "../" of the share candidate.
        if (QFileInfo(c).isFile()) return QDir::cleanPath(c);
    }
    return {};
}

}  // namespace kavrik::map
