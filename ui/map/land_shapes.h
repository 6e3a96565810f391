// The land masses of the world map, read from a GeoJSON file of polygons (Natural Earth's
// "land" layer): each polygon an outer ring and its holes, in degrees of longitude and
// latitude. The reader takes any bytes: what is not a polygon with usable rings is skipped,
// and text that is no GeoJSON at all gives an error, never a crash.
#pragma once

#include <QByteArray>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace kavrik::map {

// x = longitude, y = latitude, in degrees.
using Ring = std::vector<QPointF>;

struct LandPolygon {
    std::vector<Ring> rings;  // [0] the outline, then the holes
};

struct LandShapes {
    std::vector<LandPolygon> polygons;
    QPainterPath path;  // all rings in degrees, odd-even fill; made by BuildPath

    void BuildPath();
    std::size_t PointCount() const;
};

struct LandReadResult {
    std::optional<LandShapes> shapes;  // empty on error
    QString error;                     // why, when empty
};

// Reads a FeatureCollection, a Feature or a bare geometry; Polygon and MultiPolygon geometries
// are taken, other kinds ignored. Coordinates outside [-180, 180] x [-90, 90] or not numbers
// drop their point; rings of fewer than 3 points are dropped.
LandReadResult ReadLandShapes(const QByteArray& geoJson);

// The file of land polygons: "ne_110m_land.geojson" next to the executable, then in the
// install's share folder (../share/kavrik/ from the executable), then in the source tree's
// data folder. Empty when none exists.
QString FindLandFile();

}  // namespace kavrik::map
