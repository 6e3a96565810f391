/*
 * Converts dialog units to pixels in three steps. DialogFont fixes the font, BaseUnitsOf measures
 * it into base units, and the UnitsToPixels functions scale each layout number by those bases.
 */
#include "dialog_units.h"

#include <QFontMetrics>

namespace kavrik::window {

namespace {

// a x b / c rounded half away from zero, as MulDiv does.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    // Adding or subtracting c/2 before the truncating division rounds half away from zero. For
    // example, 7 × 5 / 4 = 8.75 becomes (35 + 2) / 4 = 9.
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

}  // namespace

QFont DialogFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // MulDiv(8, 96, 72) gives (768 + 36) / 72, which is 11 pixels.
    font.setPixelSize(MulDiv(8, 96, 72));
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halving (sum/26 + 1) rounds the average over 52 letters. For example, 312 pixels gives (12 +
    // 1) / 2 = 6.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int UnitsToPixelsX(int units, DialogBaseUnits base) { return MulDiv(units, base.x, 4); }

int UnitsToPixelsY(int units, DialogBaseUnits base) { return MulDiv(units, base.y, 8); }

QRect UnitsToPixels(int x, int y, int w, int h, DialogBaseUnits base) {
    return {UnitsToPixelsX(x, base), UnitsToPixelsY(y, base), UnitsToPixelsX(w, base), UnitsToPixelsY(h, base)};
}

}  // namespace kavrik::window
