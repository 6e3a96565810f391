// The page templates are measured in dialog units: a quarter of the dialog font's average
// character width across and an eighth of its height down.
#pragma once

#include <QFont>
#include <QRect>

namespace kavrik::setup::wizard {

// The pages' font: the desktop's general font at 8 points.
QFont DialogFont();

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect ToPixels(int x, int y, int width, int height) const;
    int X(int units) const;
    int Y(int units) const;

private:
    int baseX_;
    int baseY_;
};

}  // namespace kavrik::setup::wizard
