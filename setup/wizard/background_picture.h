// The background window's picture: a plain colour or a vertical gradient with up to three
// lines of text (heading, subheading, footer), each optionally with a black shadow.
//
// Colours are written as hexadecimal numbers in the Windows order 0x00BBGGRR (lowest byte
// red): "0000FF" is red, "FF0000" blue.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <string>
#include <string_view>

#include "setup/variable_table.h"

namespace kavrik::setup::wizard {

QColor ColourFromText(std::string_view hex);

// A font as the description writes it: up to six comma-separated fields, face, height, weight,
// italic, underline, strike-out. Without a comma the whole text is ignored; the face is the
// text before the first comma (31 characters at most); height, weight, italic and underline are
// each taken only when another comma follows them; strike-out is the text after the fifth
// comma. A negative height is the characters' height in pixels, a positive one the cell's.
struct FontDescription {
    std::string face = "Arial";
    int height = -12;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};
FontDescription ParseFontDescription(std::string_view text);
QFont ToQFont(const FontDescription& description);

enum class TextAlignment { Left, Centre, Right };  // "1" centre, "2" right, anything else left

struct BackgroundLine {
    std::string text;  // empty: nothing is drawn
    FontDescription font;
    QColor colour;
    TextAlignment alignment = TextAlignment::Left;
    bool shadow = false;
};

struct BackgroundSettings {
    bool gradient = false;
    QColor from;
    QColor to;
    BackgroundLine heading;
    BackgroundLine subheading;
    BackgroundLine footer;

    // From the SW... variables, expanded.
    static BackgroundSettings FromVariables(const VariableTable& variables);
};

// Fills the image with the gradient from `from` (top) to `to`, in integer arithmetic: the upper
// sixth (d - 5d/6 rows) is `from`; below it bands of b = round(g / 256) rows (at least 1), band
// i mixing weight min(i, 255) of `to` with 255 - weight of `from`, divided by 256; a last band
// of b rows at the bottom edge is `to`.
void FillGradient(QImage& image, const QColor& from, const QColor& to);

// The whole picture for a window of `size`. The heading stands at y = 10, the subheading below
// it at the heading font's height plus leading plus 20, the footer's bottom at h - 10; left
// aligned texts start at x = 20, right aligned ones end at w - 20, centred ones are centred on
// w / 2. A shadow is the text in black 3 pixels right and down, drawn first.
QImage DrawBackground(const BackgroundSettings& settings, QSize size);

}  // namespace kavrik::setup::wizard
