// Dialog units, the layout measure of the window templates: a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its character height, so a
// layout keeps its proportions with the font it is shown in.
#pragma once

#include <QFont>
#include <QRect>

namespace kavrik::ui {

struct DialogBaseUnits {
    int charWidth = 0;   // average width of "A".."Z" and "a".."z", rounded
    int charHeight = 0;  // whole pixels above and below the baseline

    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
    int X(int units) const { return units * charWidth / 4; }
    int Y(int units) const { return units * charHeight / 8; }
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

// The windows' font: 8-point "Arial", shown with its metric twin Liberation Sans. Its size is
// a whole number of pixels (11 at 96 dots per inch), as the layout was made with, not the
// fractional 10.7 that 8 points would give.
QFont DialogFont();

// Points to whole pixels, rounded: 8 points at 96 dpi are 11 pixels.
int PointsToPixels(int points, int dpi);
// The primary screen's logical dots per inch; 96 without a screen or with an odd answer.
int ScreenDpi();

}  // namespace kavrik::ui
