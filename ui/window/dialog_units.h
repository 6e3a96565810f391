// Dialog units: the window's layout is given in units of the dialog font, a quarter of its
// average character width across and an eighth of its height down, so the proportions hold
// whatever the font's pixel size.
#pragma once

#include <QFont>
#include <QRect>

namespace kavrik::window {

struct DialogBaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels
};

// The dialog font: "Arial" 8 point, taken as Liberation Sans (the same metrics), at the 96 dots
// per inch the layout was made for (Qt scales the whole window on a denser screen).
QFont DialogFont();

// Average width of the 52 letters, rounded, and the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// x pixels = x units x base x / 4, y pixels = y units x base y / 8, rounded like the dialog
// manager's MulDiv.
int UnitsToPixelsX(int units, DialogBaseUnits base);
int UnitsToPixelsY(int units, DialogBaseUnits base);
QRect UnitsToPixels(int x, int y, int w, int h, DialogBaseUnits base);

}  // namespace kavrik::window
