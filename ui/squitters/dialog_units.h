// Dialog units, the layout measure of the window templates: a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its character height, so a
// layout keeps its proportions with the font it is shown in.
#pragma once

#include <QFont>
#include <QRect>

namespace kavrik::ui {

struct DialogBaseUnits {
    int charWidth = 0;    // average width of "A".."Z" and "a".."z", rounded
    int charHeight = 0;   // the font's line height

    QRect Rect(int x, int y, int w, int h) const {
        return QRect(X(x), Y(y), X(w), Y(h));
    }
    int X(int units) const { return units * charWidth / 4; }
    int Y(int units) const { return units * charHeight / 8; }
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

// The windows' font: 8-point "Arial", shown with its metric twin Liberation Sans.
QFont DialogFont();

}  // namespace kavrik::ui
