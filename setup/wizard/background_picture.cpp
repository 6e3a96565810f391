/*
 * Turns the SW... variables into background settings and paints them. FromVariables reads each
 * colour, each font description and each alignment from its expanded variable. DrawBackground then
 * fills the image with one colour or with the banded gradient and draws the heading, subheading
 * and footer through DrawLine. ToQFont turns each font description into a QFont, both when drawing
 * and when measuring the heading's height for the subheading's position.
 */
#include "setup/wizard/background_picture.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

namespace {

// The face is cut to this many characters before the first comma.
constexpr std::size_t kMaxFaceLength = 31;

// atoi's reading, bounded to int instead of overflowing.
int ReadDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The value is capped at INT_MAX + 1 so that a negated overflow lands exactly on INT_MIN.
        // For example, "-99999999999" gives INT_MIN and "99999999999" gives INT_MAX after the
        // clamp.
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Italic, underline and strike-out are kept in single bytes.
bool ReadByteFlag(std::string_view text) { return (ReadDecimal(text) & 0xFF) != 0; }

// Only the first character counts, so "12" is centred.
TextAlignment AlignmentFromText(std::string_view text) {
    if (!text.empty() && text[0] == '1') return TextAlignment::Centre;
    if (!text.empty() && text[0] == '2') return TextAlignment::Right;
    return TextAlignment::Left;
}

// The variable names are built from the prefix, for example "SWHeadingFont" and "SWHeading3D" for
// the name "Heading".
BackgroundLine LineFromVariables(const VariableTable& v, const std::string& name) {
    BackgroundLine line;
    line.text = v.Get("SW" + name, true);
    line.font = ParseFontDescription(v.Get("SW" + name + "Font", true));
    line.colour = ColourFromText(v.Get("SW" + name + "Color", true));
    line.alignment = AlignmentFromText(v.Get("SW" + name + "Alignment", true));
    line.shadow = v.GetBool("SW" + name + "3D");
    return line;
}

// Dividing by 256 rather than 255 makes even full weight fall a little short: to = 255, from = 0
// and weight 255 give 254.
int Mix(int to, int from, int weight) { return (to * weight + from * (255 - weight)) / 256; }

// The rows are clamped to the image, so bands that run past the bottom edge are cut off. Each row
// is written as 32-bit pixels, which matches the RGB32 image made by DrawBackground.
void FillRows(QImage& image, int top, int bottom, QRgb colour) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row, row + image.width(), colour);
    }
}

void DrawLine(QPainter& painter, const BackgroundLine& line, int x, int y, bool bottomAligned) {
    if (line.text.empty()) return;
    const QFont font = ToQFont(line.font);
    const QFontMetrics metrics(font);
    const QString text = FromSetupText(line.text);
    const int width = metrics.horizontalAdvance(text);
    int left = x;
    if (line.alignment == TextAlignment::Centre) left = x - width / 2;
    if (line.alignment == TextAlignment::Right) left = x - width;
    // When bottom aligned, y is the text's bottom edge and the baseline sits one descent above it;
    // otherwise y is the top edge and the baseline sits one ascent below it.
    const int baseline = bottomAligned ? y - metrics.descent() : y + metrics.ascent();
    painter.setFont(font);
    // The shadow is drawn first so that the coloured text covers it where they overlap.
    if (line.shadow) {
        painter.setPen(Qt::black);
        painter.drawText(left + 3, baseline + 3, text);
    }
    painter.setPen(line.colour);
    painter.drawText(left, baseline, text);
}

// Gives the x anchor each alignment measures from, and DrawLine shifts the text left of that
// anchor by its full or half width.
int AlignedX(TextAlignment alignment, int width) {
    switch (alignment) {
        case TextAlignment::Centre: return width / 2;
        case TextAlignment::Right: return width - 20;
        case TextAlignment::Left: break;
    }
    return 20;
}

}  // namespace

// Text that is not hexadecimal reads as 0, which is black.
QColor ColourFromText(std::string_view hex) {
    const std::uint32_t value = ReadUnsigned(hex, 16);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>((value >> 16) & 0xFF));
}

FontDescription ParseFontDescription(std::string_view text) {
    FontDescription font;
    std::size_t commas[5]{};
    std::size_t count = 0;
    // Scanning stops at the fifth comma; any later commas belong to the strike-out field.
    for (std::size_t i = 0; i < text.size() && count < 5; ++i) {
        if (text[i] == ',') commas[count++] = i;
    }
    // With no comma every field keeps its default, the face included.
    if (count == 0) return font;
    font.face = std::string(text.substr(0, std::min(commas[0], kMaxFaceLength)));
    // Field n lies between comma n-1 and comma n. For example, "Tahoma,-16,700,1" has three
    // commas, so it gives face Tahoma, height -16 and weight 700, while italic is not read.
    auto field = [&](std::size_t n) { return text.substr(commas[n - 1] + 1, commas[n] - commas[n - 1] - 1); };
    if (count >= 2) font.height = ReadDecimal(field(1));
    if (count >= 3) font.weight = ReadDecimal(field(2));
    if (count >= 4) font.italic = ReadByteFlag(field(3));
    if (count >= 5) {
        font.underline = ReadByteFlag(field(4));
        // ReadDecimal stops at the first non-digit, so anything after the strike-out digits, later
        // commas included, is ignored.
        font.strikeOut = ReadByteFlag(text.substr(commas[4] + 1));
    }
    return font;
}

QFont ToQFont(const FontDescription& description) {
    QFont font(FromSetupText(description.face));
    constexpr int kDefaultPixels = 12;
    constexpr int kLargestPixels = 4096;
    if (description.height < 0) {
        // A negative height is used as the pixel size directly, with anything beyond -4096 capped
        // at 4096.
        font.setPixelSize(description.height < -kLargestPixels ? kLargestPixels : -description.height);
    } else if (description.height > 0) {
        // A cell height: scale the character height so that ascent and descent fill it.
        const int cell = std::min(description.height, kLargestPixels);
        font.setPixelSize(cell);
        const int measured = QFontMetrics(font).height();
        // Scales by the measured line height: a cell of 20 that measures 24 gives 20 * 20 / 24 =
        // 16 pixels.
        if (measured > 0) font.setPixelSize(std::max(1, cell * cell / measured));
    } else {
        font.setPixelSize(kDefaultPixels);
    }
    // A weight of zero or less falls back to 400, and anything above 1000 is capped at 1000.
    const int weight = description.weight <= 0 ? 400 : std::min(description.weight, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    font.setStrikeOut(description.strikeOut);
    return font;
}

BackgroundSettings BackgroundSettings::FromVariables(const VariableTable& v) {
    BackgroundSettings settings;
    settings.gradient = v.GetBool("SWGradientFill");
    settings.from = ColourFromText(v.Get("SWColorFrom", true));
    settings.to = ColourFromText(v.Get("SWColorTo", true));
    settings.heading = LineFromVariables(v, "Heading");
    settings.subheading = LineFromVariables(v, "Subheading");
    settings.footer = LineFromVariables(v, "Footer");
    return settings;
}

void FillGradient(QImage& image, const QColor& from, const QColor& to) {
    const int d = image.height();
    const int g = 5 * d / 6;
    // Rounds g / 256 to a band height; a result of 0 or 1 becomes 1.
    int band = (g + 128) / 256;
    if (band < 2) band = 1;
    FillRows(image, 0, d - g, from.rgb());
    int y = d - g;
    // For example, with d = 600, g = 500 and the band is 2. Rows 0 to 99 are `from`, 250 bands of
    // two rows follow from row 100 with weights 0 to 249, and rows 598 and 599 are then
    // overwritten with `to`.
    for (int i = 0; y < d; ++i, y += band) {
        const int weight = std::min(i, 255);
        FillRows(
            image, y, y + band,
            qRgb(Mix(to.red(), from.red(), weight), Mix(to.green(), from.green(), weight), Mix(to.blue(), from.blue(), weight)));
    }
    FillRows(image, d - band, d, to.rgb());
}

QImage DrawBackground(const BackgroundSettings& settings, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // An empty size gives a null image, which is returned without any drawing.
    if (image.isNull()) return image;
    if (settings.gradient) {
        FillGradient(image, settings.from, settings.to);
    } else {
        image.fill(settings.from);
    }
    QPainter painter(&image);
    const int w = size.width();
    const int h = size.height();
    // The heading's font is measured even when the heading text is empty, so the subheading keeps
    // its place below it.
    const QFontMetrics headingMetrics(ToQFont(settings.heading.font));
    const int headingHeight = headingMetrics.height() + headingMetrics.leading();
    DrawLine(painter, settings.heading, AlignedX(settings.heading.alignment, w), 10, false);
    DrawLine(painter, settings.subheading, AlignedX(settings.subheading.alignment, w), headingHeight + 20, false);
    DrawLine(painter, settings.footer, AlignedX(settings.footer.alignment, w), h - 10, true);
    return image;
}

}  // namespace kavrik::setup::wizard
