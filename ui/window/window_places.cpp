#include "window_places.h"

#include <algorithm>

namespace kavrik::window {

CompanionPlace PlaceCompanion(const QRect& main, int controlsLeft, QSize companion, const QRect& screen, int gap) {
    const int width = companion.width();
    const int top = std::max(screen.top(), std::min(main.top(), screen.bottom() + 1 - companion.height()));
    const int screenEnd = screen.right() + 1;

    if (main.right() + 1 + gap + width <= screenEnd) return {QPoint(main.right() + 1 + gap, top), std::nullopt};
    if (main.left() - gap - width >= screen.left()) return {QPoint(main.left() - gap - width, top), std::nullopt};
    // Too little room beside it: the screen's left edge, over the decoded text only.
    const QPoint atEdge(screen.left(), top);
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
