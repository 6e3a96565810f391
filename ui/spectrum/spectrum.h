// The spectrum waterfall as plain logic, without a widget: every 25 ms block of receiver audio
// becomes one new pixel column of an off-screen picture, 64 grey levels from 3600 Hz at the top
// (row 0) down to 56 Hz (row 63), the picture scrolling one pixel to the right per block.
// A blue mark across the picture shows where each HFDL slot begins, and the slot's number is
// written in yellow 54 blocks later, under the spectrum rows.
//
// Window thread only. The picture keeps its content for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include <QFont>
#include <QImage>

#include "modem/sample_block.h"
#include "ui/spectrum/fft.h"

class QPainter;

namespace kavrik::spectrum {

inline constexpr int kSpectrumPoints = 128;  // the first 128 samples of each block
inline constexpr int kSpectrumRows = 64;     // bins 64..127; row m is (64 - m) * 56.25 Hz
inline constexpr int kSpectrumColumn = 2;    // where the newest column is drawn
inline constexpr int kSlotLabelDelay = 55;   // blocks counted at the mark, label on the 55th
inline constexpr int kGainMin = 1;
inline constexpr int kGainMax = 100;
inline constexpr int kGainStart = 4;

class Spectrum {
public:
    Spectrum();

    // Fills the analysis window, prepares the 128-point FFT and makes a black picture of the
    // display control's size (pixels). Called once before the first block.
    void SpectrumInit(int width, int height);

    // Draws one block: the new column at x = 2, a slot mark when currentSlot differs from the
    // slot of the last mark, the slot's number 54 blocks after its mark. gain is the display
    // gain, 1..100. Returns true (the picture changed and wants painting).
    bool SpectrumUpdate(const modem::SampleBlock& block, int gain, int currentSlot);

    // Copies the picture to the painter's device at (0, 0), one plain copy, and clears the
    // dirty flag.
    void SpectrumPaint(QPainter& painter);

    // Back to the black picture of SpectrumInit (the slot marks' memory is kept).
    void Blank();

    const QImage& Picture() const { return picture_; }
    bool PictureDirty() const { return pictureDirty_; }
    // Grey levels of the newest column, before they were limited to 0..255.
    const std::array<float, kSpectrumRows>& Levels() const { return spectrumLevel_; }
    std::int32_t LastSlotSeen() const { return lastSlotSeen_; }
    std::int32_t SlotLabelCounter() const { return slotLabelCounter_; }

    // The labels' font: 8-point "Arial" (its metric twin Liberation Sans).
    static QFont LabelFont();

private:
    void ScrollRight();
    void SetPixel(int x, int y, QRgb colour);
    void DrawSlotLabel(int slot);

    std::array<float, kSpectrumPoints> spectrumWindow_{};
    Fft spectrumFft_{kSpectrumPoints};
    std::array<float, kSpectrumRows> spectrumLevel_{};
    QImage picture_;
    QFont labelFont_;
    bool pictureDirty_ = false;
    std::int32_t lastSlotSeen_ = 0;
    std::int32_t slotLabelCounter_ = 0;
};

// One grey level as drawn: truncated towards zero, anything not in 0..255 (negative, too
// large or not a number) becomes 255.
int SpectrumGrey(float level);

}  // namespace kavrik::spectrum
