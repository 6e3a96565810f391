/*
 * Tests reading GeoJSON land outlines into a result that holds either an error or land shapes. The
 * shapes are polygons made of rings, a combined painter path whose x is longitude and y is
 * latitude, and a point count. The shipped world file is checked by its counts, bounds and which
 * points it contains. Small documents show which points, rings and geometries are kept. Text that
 * is not GeoJSON must give an error, and nesting past a limit yields no polygons instead of
 * failing.
 */
#include "ui/map/land_shapes.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kavrik::map {
namespace {

TEST(ReadLandShapes, TheShippedWorldFile) {
    QFile file(QStringLiteral(KAVRIK_LAND_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const LandReadResult result = ReadLandShapes(file.readAll());
    ASSERT_TRUE(result.shapes) << result.error.toStdString();
    const LandShapes& land = *result.shapes;
    // These counts belong to the shipped file and must change whenever the file does.
    EXPECT_EQ(land.polygons.size(), 127u);
    std::size_t rings = 0;
    for (const LandPolygon& p : land.polygons) rings += p.rings.size();
    EXPECT_EQ(rings, 128u) << "the Caspian Sea is the one hole";
    EXPECT_EQ(land.PointCount(), 5143u);
    const QRectF bounds = land.path.boundingRect();
    // boundingRect's top is the smallest y, so with y as latitude the top is the south edge at -90
    // and the bottom is the north edge.
    EXPECT_NEAR(bounds.left(), -180.0, 1e-9);
    EXPECT_NEAR(bounds.right(), 180.0, 1e-9);
    EXPECT_NEAR(bounds.top(), -90.0, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 83.64513, 1e-4);
    // A point of land and a point of sea (the path's y is latitude).
    EXPECT_TRUE(land.path.contains(QPointF(10.0, 50.0)));    // Germany
    EXPECT_FALSE(land.path.contains(QPointF(-30.0, 40.0)));  // the Atlantic
    EXPECT_FALSE(land.path.contains(QPointF(51.0, 42.0)));   // the Caspian Sea
}

TEST(ReadLandShapes, WhatIsKeptAndWhatIsDropped) {
    struct Case {
        const char* name;
        const char* json;
        std::size_t polygons;
        std::size_t points;
    };
    // Points are counted per ring as given, closing point included, so the polygon with a hole has
    // two rings of four points, 8 in all. A ring needs at least three points. In the off-globe
    // case, [181,0], ["a",1], [1] and [1,-91] are dropped, which leaves [0,0], [1,0] and [1,1].
    const Case cases[] = {
        {"polygon with a hole", R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]})", 1,
         8},
        {"multipolygon", R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1]]],[[[5,5],[6,5],[6,6]]]]})", 2, 6},
        {"feature", R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1]]]}})", 1, 3},
        {"points off the globe and not numbers dropped",
         R"({"type":"Polygon","coordinates":[[[0,0],[181,0],["a",1],[1],[1,0],[1,-91],[1,1]]]})", 1, 3},
        {"a ring too short", R"({"type":"Polygon","coordinates":[[[0,0],[1,0]]]})", 0, 0},
        {"a hole too short keeps the outline", R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1]],[[0,0]]]})", 1, 3},
        {"an outline too short drops its holes", R"({"type":"Polygon","coordinates":[[[0,0]],[[0,0],[1,0],[1,1]]]})", 0, 0},
        {"other geometries ignored", R"({"type":"LineString","coordinates":[[0,0],[1,0],[1,1]]})", 0, 0},
        {"coordinates of the wrong kind", R"({"type":"Polygon","coordinates":{"a":1}})", 0, 0},
        {"features not a list", R"({"type":"FeatureCollection","features":7})", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LandReadResult result = ReadLandShapes(QByteArray(c.json));
        // Every case here is readable GeoJSON, so none of them is an error, even when nothing is
        // kept.
        ASSERT_TRUE(result.shapes) << result.error.toStdString();
        EXPECT_EQ(result.shapes->polygons.size(), c.polygons);
        EXPECT_EQ(result.shapes->PointCount(), c.points);
    }
}

TEST(ReadLandShapes, TextThatIsNoGeoJsonIsAnError) {
    // Each of these must give an error: empty text, text that is not JSON, a top-level array,
    // truncated text, an object without a type, and a non-string type. A FeatureCollection whose
    // features is not a list, by contrast, is accepted.
    for (const char* text :
         {"", "not json", "[1,2,3]", "{\"type\":\"Feature\",\"geometry\":", "{\"features\":[]}", "{\"type\":5}"}) {
        SCOPED_TRACE(text);
        const LandReadResult result = ReadLandShapes(QByteArray(text));
        EXPECT_FALSE(result.shapes);
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(ReadLandShapes, DeepNestingStopsAtALimit) {
    QByteArray json = R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1]]]})";
    // Wraps one valid polygon in 200 levels of GeometryCollection.
    for (int i = 0; i < 200; ++i) json = R"({"type":"GeometryCollection","geometries":[)" + json + "]}";
    const LandReadResult result = ReadLandShapes(json);
    // Past the limit the reader gives up quietly, returning shapes but without the deep polygon.
    ASSERT_TRUE(result.shapes);
    EXPECT_TRUE(result.shapes->polygons.empty());
}

}  // namespace
}  // namespace kavrik::map
