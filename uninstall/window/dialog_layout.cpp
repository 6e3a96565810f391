/*
 * Converts template coordinates in dialog units into pixels. DialogUnits measures a font once for
 * a base width and height. Rect and Size then scale horizontal values by a quarter of the base
 * width and vertical values by an eighth of the base height. PrepareBox sets a box's font and
 * fixes its size, and CentreOnDesktop places the box on the primary screen.
 */
#include "uninstall/window/dialog_layout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <string>

namespace kavrik::uninstall {

namespace {

int MulDiv(int value, int numerator, int denominator) {
    // Rounds to the nearest pixel in 64-bit arithmetic: with a base of 7, x = 10 gives (70 + 2) /
    // 4 = 18.
    return static_cast<int>((static_cast<long long>(value) * numerator + denominator / 2) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters give twice the average width after dividing by 26; then +1 and /2 rounds it.
    // For a width of 312: 312 / 26 = 12, and (12 + 1) / 2 = 6.
    baseX_ = (width / 26 + 1) / 2;
    baseY_ = metrics.height();
    // Fallbacks keep the scale above zero when the font reports no metrics.
    if (baseX_ <= 0) baseX_ = 6;
    if (baseY_ <= 0) baseY_ = 13;
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    return {MulDiv(x, baseX_, 4), MulDiv(y, baseY_, 8), MulDiv(width, baseX_, 4), MulDiv(height, baseY_, 8)};
}

QSize DialogUnits::Size(int width, int height) const { return {MulDiv(width, baseX_, 4), MulDiv(height, baseY_, 8)}; }

QFont DialogFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

DialogUnits PrepareBox(QWidget& box, int width, int height) {
    box.setFont(DialogFont());
    const DialogUnits units(box.font());
    box.setFixedSize(units.Size(width, height));
    return units;
}

void CentreOnDesktop(QWidget& box) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the box stays where it is.
    if (screen == nullptr) return;
    const QRect desktop = screen->geometry();
    const QSize size = box.frameGeometry().size();
    // Uses the frame's size, so the title bar and border are centred too.
    box.move(desktop.left() + (desktop.width() - size.width()) / 2, desktop.top() + (desktop.height() - size.height()) / 2);
}

QString ControlText(const std::string& text) {
    std::string line = text;
    std::erase(line, '\r');
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace kavrik::uninstall
