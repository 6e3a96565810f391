/*
 * Tests PlaceLabel, which picks the rectangle for a mark's label inside the picture, and
 * ColourRefToRgb. Each label case is checked for its exact rectangle and for never covering its
 * own mark.
 */
#include "ui/map/map_render.h"

#include <gtest/gtest.h>

namespace kavrik::map {
namespace {

TEST(PlaceLabel, BesideItsMarkInsideThePictureAndClearOfOthersWhereThereIsRoom) {
    const QRectF picture(0, 0, 500, 350);
    const double half = 4.0;
    struct Case {
        const char* name;
        QPointF at;
        std::vector<QRectF> taken;
        QRectF expected;
        QSizeF size = QSizeF(40, 12);
    };
    const QPointF mid(200, 100);
    // These are the candidates for a 40x12 label at (200,100) with half 4. The right one starts at
    // 204 + kLabelGap and the left one ends at 196 - kLabelGap, both at y 94. Above-right and
    // below-right start one pixel right of the point and clear the mark by one pixel, at y 83 and
    // y 105.
    const QRectF right(mid.x() + half + kLabelGap, mid.y() - 6, 40, 12);
    const QRectF left(mid.x() - half - kLabelGap - 40, mid.y() - 6, 40, 12);
    const QRectF aboveRight(mid.x() + 1, mid.y() - half - 1 - 12, 40, 12);
    const QRectF belowRight(mid.x() + 1, mid.y() + half + 1, 40, 12);
    // The cases follow the order of tries: right, left, above, below. When all are taken the label
    // still goes right, or left when right would leave the picture. A label too wide for either
    // side keeps its full width.
    const Case cases[] = {
        {"right when free", mid, {}, right},
        {"left when the right is taken", mid, {QRectF(230, 95, 5, 5)}, left},
        {"above when both sides are taken", mid, {QRectF(230, 95, 5, 5), QRectF(160, 95, 5, 5)}, aboveRight},
        {"below next", mid, {QRectF(150, 80, 120, 18)}, belowRight},
        {"crowded: right all the same", mid, {QRectF(100, 50, 300, 100)}, right},
        {"at the right edge: left", QPointF(490, 100), {}, QRectF(490 - half - kLabelGap - 40, 94, 40, 12)},
        {"at the right edge and crowded: still left",
         QPointF(490, 100),
         {QRectF(300, 50, 200, 100)},
         QRectF(490 - half - kLabelGap - 40, 94, 40, 12)},
        {"too wide for either side: right, clipped",
         QPointF(20, 100),
         {},
         QRectF(20 + half + kLabelGap, 94, 490, 12),
         QSizeF(490, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF placed = PlaceLabel(c.at, half, c.size, picture, c.taken);
        EXPECT_EQ(placed, c.expected);
        const QRectF mark(c.at.x() - half, c.at.y() - half, 2 * half, 2 * half);
        EXPECT_FALSE(placed.intersects(mark)) << "never over its own mark";
    }
}

// A ColourRef keeps red in its low byte and blue in its third, so the conversion swaps those two
// bytes and keeps green.
TEST(ColourRefToRgb, RedInTheLowByte) {
    EXPECT_EQ(ColourRefToRgb(0xFFFF00), 0x00FFFFu);  // cyan
    EXPECT_EQ(ColourRefToRgb(0x800000), 0x000080u);  // navy
    EXPECT_EQ(ColourRefToRgb(0x0000FF), 0xFF0000u);
}

}  // namespace
}  // namespace kavrik::map
