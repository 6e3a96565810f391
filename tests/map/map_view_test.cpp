/*
 * Tests MapView's mapping between degrees and widget pixels. At zoom one the 360 by 180 degree
 * world is scaled to whichever side of the widget limits it, then centred. Zoom and pan then move
 * that picture, within limits.
 */
#include "ui/map/map_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavrik::map {
namespace {

void ExpectNear(QPointF a, QPointF b, double tolerance) {
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
}

TEST(MapView, TheWholeWorldFitsAtZoomOne) {
    MapView view;
    view.SetSize(QSizeF(1000, 400));  // wider than 2:1: the height decides
    ExpectNear(view.ToScreen(0, 0), QPointF(500, 200), 1e-9);
    // At 1000x400 the scale is 400/180 pixels per degree, so the world is 800 wide and starts at x
    // 100.
    ExpectNear(view.ToScreen(-180, 90), QPointF(100, 0), 1e-9);
    ExpectNear(view.ToScreen(180, -90), QPointF(900, 400), 1e-9);
    view.SetSize(QSizeF(500, 350));  // narrower: the width decides
    // At 500x350 the scale is 500/360, so the world is 250 high and centred on y 175.
    ExpectNear(view.ToScreen(-180, 0), QPointF(0, 175), 1e-9);
    ExpectNear(view.ToScreen(180, 0), QPointF(500, 175), 1e-9);
    ExpectNear(view.ToWorld(view.ToScreen(-73.5, 40.7)), QPointF(-73.5, 40.7), 1e-9);
}

TEST(MapView, ZoomKeepsThePlaceUnderTheCursorAndStaysWithinLimits) {
    MapView view;
    view.SetSize(QSizeF(500, 350));
    const QPointF anchor(400, 100);
    const QPointF world = view.ToWorld(anchor);
    // The world point under the anchor must stay under it after zooming.
    view.ZoomAbout(anchor, 3.0);
    EXPECT_DOUBLE_EQ(view.Zoom(), 3.0);
    ExpectNear(view.ToScreen(world.x(), world.y()), anchor, 1e-9);

    // Doubling and halving a hundred times must clamp at kMaxZoom and kMinZoom. Zero and negative
    // factors must not move the zoom off kMinZoom.
    for (int i = 0; i < 100; ++i) view.ZoomAbout(anchor, 2.0);
    EXPECT_DOUBLE_EQ(view.Zoom(), kMaxZoom);
    for (int i = 0; i < 100; ++i) view.ZoomAbout(anchor, 0.5);
    EXPECT_DOUBLE_EQ(view.Zoom(), kMinZoom);
    view.ZoomAbout(anchor, 0.0);
    view.ZoomAbout(anchor, -2.0);
    EXPECT_DOUBLE_EQ(view.Zoom(), kMinZoom);
}

TEST(MapView, PanMovesThePictureButNeverLosesTheWorld) {
    MapView view;
    view.SetSize(QSizeF(500, 350));
    view.ZoomAbout(QPointF(250, 175), 4.0);
    const QPointF before = view.ToScreen(10, 20);
    view.Pan(QPointF(30, -20));
    ExpectNear(view.ToScreen(10, 20), before + QPointF(30, -20), 1e-9);

    // A huge pan right and up holds the centre at the world's south-west corner.
    view.Pan(QPointF(1e9, -1e9));
    EXPECT_DOUBLE_EQ(view.Centre().x(), -180.0);
    EXPECT_DOUBLE_EQ(view.Centre().y(), -90.0);
    // Reset returns the view to zoom one on 0,0.
    view.Reset();
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
    ExpectNear(view.Centre(), QPointF(0, 0), 0);
}

TEST(MapView, ADegenerateSizeIsKeptUsable) {
    MapView view;
    view.SetSize(QSizeF(0, -5));
    EXPECT_GT(view.Scale(), 0.0);
    const QPointF w = view.ToWorld(QPointF(0, 0));
    EXPECT_TRUE(std::isfinite(w.x()) && std::isfinite(w.y()));
}

}  // namespace
}  // namespace kavrik::map
