// Placing the uninstaller's boxes as their templates describe them: positions and sizes in
// dialog units, which scale with the dialog's font (a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height).
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace kavrik::uninstall {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

private:
    int baseX_;
    int baseY_;
};

// The font of every box: a sans-serif 8-point face.
QFont DialogFont();

// Sets the box's font and fixed client size from its template size in dialog units; the
// result converts the control rectangles.
DialogUnits PrepareBox(QWidget& box, int width, int height);

// Moves the box so that its rectangle is centred on the desktop's (integer halves), keeping
// its size.
void CentreOnDesktop(QWidget& box);

// Control texts: the record's line breaks are LF CR; a label wants LF alone.
QString ControlText(const std::string& text);

}  // namespace kavrik::uninstall
