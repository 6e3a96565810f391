/*
 * Turns each audio block into one waterfall column. The first 128 samples are weighted,
 * transformed and turned into logarithmic grey levels; the picture scrolls right and the column is
 * drawn at x = 2. A slot change adds a blue mark whose number is painted 54 blocks later. Drawing
 * goes to an off-screen QImage that SpectrumPaint copies out, and the dirty flag tracks changes
 * not yet painted.
 */
#include "ui/spectrum/spectrum.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

#include <QPainter>

namespace kavrik::spectrum {

namespace {

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kBlue = 0xFF0000FFu;
const QColor kLabelColour(255, 255, 0);

}  // namespace

int SpectrumGrey(float level) {
    // The comparison also catches NaN, and keeps the cast below in range.
    if (!(level >= 0.0f && level < 256.0f)) return 255;
    return static_cast<int>(level);
}

QFont Spectrum::LabelFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // 8 points in whole pixels at the picture's 96 dots per inch.
    font.setPixelSize(11);
    return font;
}

Spectrum::Spectrum() : labelFont_(LabelFont()) {
    for (int i = 0; i < kSpectrumPoints; ++i) {
        // A raised cosine peaking in the middle: 0.54 at i = 0, 1.0 at i = 64, about 0.55 at i =
        // 127.
        const double w = 0.54 + 0.46 * std::cos(std::numbers::pi * (i - 64) / 128.0);
        spectrumWindow_[static_cast<std::size_t>(i)] = static_cast<float>(w);
    }
}

void Spectrum::SpectrumInit(int width, int height) {
    picture_ = QImage(width > 0 ? width : 0, height > 0 ? height : 0, QImage::Format_RGB32);
    Blank();
}

void Spectrum::Blank() {
    if (!picture_.isNull()) picture_.fill(kBlack);
    pictureDirty_ = true;
}

bool Spectrum::SpectrumUpdate(const modem::SampleBlock& block, int gain, int currentSlot) {
    std::array<std::complex<float>, kSpectrumPoints> x;
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = {spectrumWindow_[i] * block[i], 0.0f};
    spectrumFft_.Transform(x);

    const float scale = 10.0f * static_cast<float>(gain);
    for (std::size_t m = 0; m < spectrumLevel_.size(); ++m) {
        // The input is real, so bin 64 + m has the power of bin 64 - m: row 0 is bin 64 and row 63
        // mirrors bin 1.
        const std::complex<float> bin = x[kSpectrumRows + m];
        const float power = bin.real() * bin.real() + bin.imag() * bin.imag();
        // Adding 1 keeps silence at level 0 instead of minus infinity; e.g. power 99 at gain 4
        // gives 40 * 2 = 80.
        spectrumLevel_[m] = scale * std::log10(power + 1.0f);
    }

    ScrollRight();
    for (int m = 0; m < kSpectrumRows; ++m) {
        const int v = SpectrumGrey(spectrumLevel_[static_cast<std::size_t>(m)]);
        SetPixel(kSpectrumColumn, m, qRgb(v, v, v));
    }

    if (currentSlot != lastSlotSeen_) {
        lastSlotSeen_ = currentSlot;
        slotLabelCounter_ = 0;
        for (int y = 0; y < picture_.height(); ++y) {
            SetPixel(kSpectrumColumn, y, kBlue);
            // Column 1 is never a scroll target but is copied into column 2 at each scroll, so
            // keeping it black below the spectrum rows lets only black scroll in there.
            if (y >= kSpectrumRows) SetPixel(kSpectrumColumn - 1, y, kBlack);
        }
    }

    // Counting on past the label would overflow after a long run; it only has to pass 55 once.
    if (slotLabelCounter_ < kSlotLabelDelay) {
        ++slotLabelCounter_;
        // The mark's own block counts as 1, so the counter reaches 55 exactly 54 blocks after the
        // mark.
        if (slotLabelCounter_ == kSlotLabelDelay) DrawSlotLabel(currentSlot);
    }

    pictureDirty_ = true;
    return true;
}

void Spectrum::SpectrumPaint(QPainter& painter) {
    pictureDirty_ = false;
    painter.drawImage(0, 0, picture_);
}

void Spectrum::ScrollRight() {
    // The rectangle (1, 1)-(width - 1, height - 1) moves one pixel right, clipped to the
    // picture: rows 1..height-2, columns 1..width-2 land on 2..width-1.
    const int width = picture_.width(), height = picture_.height();
    if (width < 3 || height < 3) return;
    const qsizetype stride = picture_.bytesPerLine();
    uchar* bits = picture_.bits();
    const std::size_t bytes = static_cast<std::size_t>(width - 2) * sizeof(QRgb);
    for (int y = 1; y < height - 1; ++y) {
        uchar* row = bits + y * stride;
        // Source and target overlap, which needs memmove; rows 0 and height - 1 and column 1 are
        // not moved.
        std::memmove(row + 2 * sizeof(QRgb), row + sizeof(QRgb), bytes);
    }
}

void Spectrum::SetPixel(int x, int y, QRgb colour) {
    // Out-of-range pixels are dropped, which also makes drawing on a null picture do nothing.
    if (x < 0 || y < 0 || x >= picture_.width() || y >= picture_.height()) return;
    reinterpret_cast<QRgb*>(picture_.scanLine(y))[x] = colour;
}

void Spectrum::DrawSlotLabel(int slot) {
    if (picture_.isNull()) return;
    QPainter painter(&picture_);
    painter.setFont(labelFont_);
    const QString text = QString::number(slot);
    const QFontMetrics metrics(labelFont_, &picture_);
    // Text drawn on an opaque black background cell, its top-left corner at (5, 64).
    const QRect cell(5, kSpectrumRows, metrics.horizontalAdvance(text), metrics.height());
    painter.fillRect(cell, QColor(kBlack));
    painter.setPen(kLabelColour);
    painter.drawText(QPoint(cell.left(), cell.top() + metrics.ascent()), text);
}

}  // namespace kavrik::spectrum
