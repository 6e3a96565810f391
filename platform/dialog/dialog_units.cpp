/*
 * Measures a font once in DialogUnits and uses it to turn template units into pixels. FixDialog
 * sets a dialog's font and size and returns the units its controls are placed with. DialogFont,
 * PointsToPixels and ScreenDpi choose the font and its pixel size, and CentreOnDesktop positions
 * the finished window.
 */
#include "platform/dialog/dialog_units.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kavrik::platform {

namespace {

// Without any usable font the measures of 8-point Arial at 96 dots per inch.
constexpr int kFallbackCharWidth = 6;
constexpr int kFallbackCharHeight = 13;

// Computes units times base over divisor in 64 bits. Y(9) with a 13-pixel line is 117/8, which
// gives 15 when rounded to nearest and 14 when cut down.
int Scale(int units, int base, int divisor, UnitRules::Rounding rounding) {
    const long long product = static_cast<long long>(units) * base;
    return static_cast<int>(rounding == UnitRules::Rounding::Nearest ? (product + divisor / 2) / divisor : product / divisor);
}

}  // namespace

QFont DialogFont(FontFace face, FontSize size) {
    QFont font;
    if (face == FontFace::Desktop) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    } else {
        font = QFont(QStringLiteral("Liberation Sans"));
        font.setStyleHint(QFont::SansSerif);
    }
    if (size == FontSize::WholePixels) {
        font.setPixelSize(PointsToPixels(8, ScreenDpi()));
    } else {
        font.setPointSize(8);
    }
    return font;
}

int PointsToPixels(int points, int dpi) { return (points * dpi + 36) / 72; }

int ScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    // Answers outside 48 to 480 fall back to 96; the others are rounded, so 119.6 becomes 120.
    return dpi >= 48.0 && dpi <= 480.0 ? static_cast<int>(dpi + 0.5) : 96;
}

DialogUnits::DialogUnits(const QFont& font, UnitRules rules) : rules_(rules) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters/26 is twice the average width of the 52 letters, which is then halved with rounding:
    // 311 pixels give 11, then 6.
    charWidth_ = (letters / 26 + 1) / 2;
    if (rules.lineHeight == UnitRules::LineHeight::WholePixelsEachSide) {
        const QFontMetricsF exact(font);
        // Each side is rounded up on its own: an ascent of 10.2 and a descent of 2.3 give 11 + 3 =
        // 14.
        charHeight_ = static_cast<int>(std::ceil(exact.ascent()) + std::ceil(exact.descent()));
    } else {
        charHeight_ = metrics.height();
    }
    if (charWidth_ <= 0) charWidth_ = kFallbackCharWidth;
    if (charHeight_ <= 0) charHeight_ = kFallbackCharHeight;
}

int DialogUnits::X(int units) const { return Scale(units, charWidth_, 4, rules_.rounding); }

int DialogUnits::Y(int units) const { return Scale(units, charHeight_, 8, rules_.rounding); }

void DialogUnits::Place(QWidget& control, int id, UnitRect rect) const {
    if (id != 0) control.setObjectName(QString::number(id));
    control.setGeometry(Rect(rect));
}

DialogUnits FixDialog(QWidget& dialog, const QFont& font, int widthUnits, int heightUnits, UnitRules rules) {
    dialog.setFont(font);
    // Units are measured on the font as the dialog holds it after setFont, which is the font its
    // controls inherit.
    const DialogUnits units(dialog.font(), rules);
    dialog.setFixedSize(units.Size(widthUnits, heightUnits));
    return units;
}

void CentreOnDesktop(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desktop = screen->geometry();
    const QSize size = window.frameGeometry().size();
    window.move(desktop.left() + (desktop.width() - size.width()) / 2, desktop.top() + (desktop.height() - size.height()) / 2);
}

}  // namespace kavrik::platform
