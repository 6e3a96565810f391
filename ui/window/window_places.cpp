#include "window_places.h"

#include <algorithm>

namespace kavrik::window {

namespace {

// Below the companions already open at that place, when it still fits the screen's height.
QPoint ClearOf(QPoint at, QSize size, const QRect& screen, const std::vector<QRect>& others, int gap) {
    QPoint below = at;
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRect& other : others) {
            if (QRect(below, size).intersects(other)) {
                below.setY(other.bottom() + 1 + gap);
                moved = true;
            }
        }
    }
    return below.y() + size.height() <= screen.bottom() + 1 ? below : at;
}

}  // namespace

CompanionPlace PlaceCompanion(const QRect& main, int controlsLeft, QSize companion, const QRect& screen,
                              const std::vector<QRect>& others, int gap) {
    const int width = companion.width();
    const int top = std::max(screen.top(), std::min(main.top(), screen.bottom() + 1 - companion.height()));
    const int screenEnd = screen.right() + 1;
    const auto clear = [&](QPoint at) { return ClearOf(at, companion, screen, others, gap); };

    if (main.right() + 1 + gap + width <= screenEnd) return {clear(QPoint(main.right() + 1 + gap, top)), std::nullopt};
    if (main.left() - gap - width >= screen.left()) return {clear(QPoint(main.left() - gap - width, top)), std::nullopt};
    // Too little room beside it: the screen's left edge, over the decoded text only.
    const QPoint atEdge = clear(QPoint(screen.left(), top));
    if (screen.left() + width + gap <= controlsLeft) return {atEdge, std::nullopt};
    // The main window moves right until its controls are clear, as far as the screen allows.
    const int controlsOffset = controlsLeft - main.left();
    const int wanted = screen.left() + width + gap - controlsOffset;
    const int moved = std::min(wanted, screenEnd - main.width());
    if (moved <= main.left()) return {atEdge, std::nullopt};
    return {atEdge, QPoint(moved, main.top())};
}

bool PlaceStillShows(const QRect& frame, const QRect& screen) {
    const QRect titleStrip(frame.left(), frame.top(), frame.width(), std::min(frame.height(), 24));
    return titleStrip.intersected(screen).width() >= std::min(frame.width(), 48) &&
           screen.contains(QPoint(screen.left(), frame.top()));
}

}  // namespace kavrik::window
