#include "setup/wizard/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace kavrik::setup::wizard {

QFont DialogFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded, as the window system measures a dialog font.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = (letters / 26 + 1) / 2;
    baseY_ = metrics.height();
}

int DialogUnits::X(int units) const { return (units * baseX_ * 2 + 4) / 8; }
int DialogUnits::Y(int units) const { return (units * baseY_ + 4) / 8; }

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }

}  // namespace kavrik::setup::wizard
