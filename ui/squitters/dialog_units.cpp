#include "ui/squitters/dialog_units.h"

#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace kavrik::ui {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Whole pixels above and below the baseline, each rounded up, as the templates' own system
    // measures a line (13 for 8-point Arial at 96 dpi, where the rounded sum would give 12
    // and clip the waterfall's slot numbers).
    const QFontMetricsF exact(font);
    const int height = static_cast<int>(std::ceil(exact.ascent()) + std::ceil(exact.descent()));
    return {(letters / 26 + 1) / 2, height};
}

QFont DialogFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(PointsToPixels(8, ScreenDpi()));
    return font;
}

int PointsToPixels(int points, int dpi) { return (points * dpi + 36) / 72; }

int ScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    return dpi >= 48.0 && dpi <= 480.0 ? static_cast<int>(dpi + 0.5) : 96;
}

}  // namespace kavrik::ui
