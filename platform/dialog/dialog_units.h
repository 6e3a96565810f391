// Dialogs laid out as their templates describe them: a font, a fixed size and control
// rectangles in dialog units, which scale with the font. A horizontal unit is a quarter of the
// font's average character width (of "A".."Z" and "a".."z"), a vertical unit an eighth of its
// line height.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace kavrik::platform {

// The face of a dialog font: Liberation Sans (the metric twin of the templates' 8-point Arial)
// or the desktop's general font.
enum class FontFace { Sans, Desktop };
// 8 points as they are (10.67 pixels at 96 dots per inch), or rounded to whole pixels at the
// screen's resolution (11), as a layout made in whole pixels needs.
enum class FontSize { Points, WholePixels };

// The 8-point dialog font.
QFont DialogFont(FontFace face = FontFace::Sans, FontSize size = FontSize::Points);

// Points to whole pixels, rounded: 8 points at 96 dpi are 11 pixels.
int PointsToPixels(int points, int dpi);
// The primary screen's logical dots per inch; 96 without a screen or with an odd answer.
int ScreenDpi();

// How units become pixels. The usual rule rounds to the nearest pixel and takes the font's own
// line height; a layout drawn in whole pixels cuts the units down and counts a line as its
// whole pixels above and below the baseline (13 for 11-pixel Liberation Sans, where the
// font's rounded height would be 12).
struct UnitRules {
    enum class Rounding { Nearest, Down } rounding = Rounding::Nearest;
    enum class LineHeight { Font, WholePixelsEachSide } lineHeight = LineHeight::Font;
};
inline constexpr UnitRules kWholePixelUnits{UnitRules::Rounding::Down, UnitRules::LineHeight::WholePixelsEachSide};

struct UnitRect {
    int x, y, width, height;
};

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font, UnitRules rules = {});

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(UnitRect rect) const { return QRect(X(rect.x), Y(rect.y), X(rect.width), Y(rect.height)); }
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }
    // Puts the control at its template rectangle and names it after its control id ("1003"),
    // so that a test finds it as the user sees it; id 0 (a group box, a line) leaves it unnamed.
    void Place(QWidget& control, int id, UnitRect rect) const;

    int CharWidth() const { return charWidth_; }
    int CharHeight() const { return charHeight_; }

private:
    UnitRules rules_;
    int charWidth_;
    int charHeight_;
};

// Gives the dialog its font and its fixed size in units of that font; the result places its
// controls.
DialogUnits FixDialog(QWidget& dialog, const QFont& font, int widthUnits, int heightUnits, UnitRules rules = {});

// Moves the window so that its frame is centred on the primary screen (integer halves),
// keeping its size.
void CentreOnDesktop(QWidget& window);

}  // namespace kavrik::platform
