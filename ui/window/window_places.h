// Where the windows that open beside the main window (the Squitters window, the map) go the
// first time: never over the main window's controls. Beside the main window, on its right or
// its left, where the screen has room; else at the screen's left edge over the decoded text,
// moving the main window to the right just enough when its controls would be covered. Where
// another such window already stands, the new one goes below it when the screen has room.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace kavrik::window {

struct CompanionPlace {
    QPoint companion;                 // the top left of the companion's frame
    std::optional<QPoint> mainMoved;  // where the main window's frame goes, when it moves
};

// `main` is the main window's frame, `controlsLeft` the screen column where its controls
// start, `companion` the companion's frame size, `screen` the room on the screen, `others` the
// frames of the companions already open; `gap` pixels are kept between the windows.
CompanionPlace PlaceCompanion(const QRect& main, int controlsLeft, QSize companion, const QRect& screen,
                              const std::vector<QRect>& others = {}, int gap = 8);

// A remembered place is used again when enough of it is on the screen to be taken and moved:
// its top strip lies at least partly inside the room.
bool PlaceStillShows(const QRect& frame, const QRect& screen);

}  // namespace kavrik::window
