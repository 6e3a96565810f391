/*
 * Checks the spectrum display from transform to widget. The Fft is checked against the plain DFT
 * and its size check, and SpectrumGrey against its level-to-grey rule. The Spectrum picture is a
 * waterfall: each block adds one column at kSpectrumColumn and shifts older ones right, a slot
 * change draws a blue mark, and the slot number appears in yellow 54 blocks later. SpectrumInit
 * sizes the picture before any update. SpectrumView takes blocks posted from another thread, draws
 * them on the window thread and bounds the queue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include "ui/spectrum/fft.h"
#include "ui/spectrum/spectrum.h"
#include "ui/spectrum/spectrum_view.h"

namespace kavrik::spectrum {
namespace {

using modem::SampleBlock;

// The display control's size in pixels with the window font (423 x 48 dialog units).
constexpr int kWidth = 634;
constexpr int kHeight = 78;

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kBlue = 0xFF0000FFu;

SampleBlock Silence() { return SampleBlock{}; }

// A sine sampled at 7200 Hz; for example, 1440 Hz is bin 1440 / 7200 × 128 = 25.6 of 128, and its
// mirror, bin 102.4, falls between the bins of rows 38 and 39.
SampleBlock Tone(double hz, double amplitude) {
    SampleBlock b{};
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 7200.0));
    return b;
}

// A block whose windowed first 128 samples are a cosine on exactly the bin of `row`, with the
// given power in that bin.
SampleBlock BinPower(int row, double power) {
    // Row m looks at bin kSpectrumRows + m.
    const int k = kSpectrumRows + row;
    // Bin 64 takes all of a real cosine's energy, every other bin half of it.
    const double amplitude = std::sqrt(power) / (k == 64 ? 128.0 : 64.0);
    SampleBlock b{};
    for (int i = 0; i < kSpectrumPoints; ++i) {
        // The samples are divided by this window so that, once windowed, they form a plain cosine
        // on bin k.
        const double w = 0.54 + 0.46 * std::cos(std::numbers::pi * (i - 64) / 128.0);
        b[static_cast<std::size_t>(i)] = static_cast<float>(amplitude * std::cos(2.0 * std::numbers::pi * k * i / 128.0) / w);
    }
    return b;
}

// Spectrum pixels are grey, so the red channel gives the level.
int Grey(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }

bool IsYellowish(QRgb p) { return qRed(p) > 100 && qGreen(p) > 100 && qBlue(p) < 60; }

bool AnyYellow(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsYellowish(image.pixel(x, y))) return true;
    return false;
}

// Every bin is compared with the DFT sum in double precision, using exponent -2πikt/n, to 1e-4,
// for sizes from the smallest to the display's 128.
TEST(SpectrumFft, MatchesTheTransformsDefinition) {
    for (int n : {2, 8, 128}) {
        Fft fft(n);
        ASSERT_TRUE(fft.Valid());
        std::mt19937 random(7u + static_cast<unsigned>(n));
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::vector<std::complex<float>> data(static_cast<std::size_t>(n));
        for (auto& d : data) d = {value(random), value(random)};
        const std::vector<std::complex<float>> input = data;
        fft.Transform(data);
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum;
            for (int t = 0; t < n; ++t)
                sum += std::complex<double>(input[static_cast<std::size_t>(t)]) *
                       std::polar(1.0, -2.0 * std::numbers::pi * k * t / n);
            EXPECT_NEAR(data[static_cast<std::size_t>(k)].real(), sum.real(), 1e-4) << "n " << n << " bin " << k;
            EXPECT_NEAR(data[static_cast<std::size_t>(k)].imag(), sum.imag(), 1e-4) << "n " << n << " bin " << k;
        }
    }
}

// Each bad size prints the message to stdout and leaves the object invalid. Transform then leaves
// the data as it was.
TEST(SpectrumFft, RefusesSizesThatAreNotAPowerOfTwo) {
    for (int n : {-8, 0, 1, 3, 12, 127}) {
        testing::internal::CaptureStdout();
        Fft fft(n);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Create failed - Not an order of 2\n") << n;
        EXPECT_FALSE(fft.Valid()) << n;
        std::vector<std::complex<float>> data(4, {1.0f, 0.0f});
        fft.Transform(data);
        EXPECT_EQ(data[0], std::complex<float>(1.0f, 0.0f)) << n;
    }
}

// Levels truncate toward zero (254.99 gives 254), and anything at or above 255 gives 255.
// Negatives, NaN and infinity also give 255.
TEST(SpectrumGrey, TruncatesAndSaturates) {
    const struct {
        float level;
        int grey;
    } cases[] = {
        {0.0f, 0},    {0.99f, 0},   {254.99f, 254}, {255.0f, 255},        {255.5f, 255},   {256.0f, 255},
        {1e30f, 255}, {-0.5f, 255}, {-1.0f, 255},   {std::nanf(""), 255}, {INFINITY, 255},
    };
    for (const auto& c : cases) EXPECT_EQ(SpectrumGrey(c.level), c.grey) << c.level;
}

class SpectrumPicture : public testing::Test {
protected:
    void SetUp() override { spectrum.SpectrumInit(kWidth, kHeight); }

    // Draws n blocks, all the same.
    void Feed(const SampleBlock& block, int n, int gain = kGainStart, int slot = 0) {
        // Each call is one block, so it adds one column.
        for (int i = 0; i < n; ++i) spectrum.SpectrumUpdate(block, gain, slot);
    }

    Spectrum spectrum;
};

TEST_F(SpectrumPicture, StartsBlackAtTheControlsSize) {
    const QImage& p = spectrum.Picture();
    ASSERT_EQ(p.size(), QSize(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(p.pixel(x, y), kBlack) << x << "," << y;
}

// Silence gives levels of exactly zero. Row 46 is where the 1000 Hz tone lands: bin 17.8 mirrors
// to 110.2.
TEST_F(SpectrumPicture, SilentBlockDrawsABlackColumn) {
    Feed(Tone(1000.0, 0.5), 3);
    Feed(Silence(), 1);
    for (int m = 0; m < kSpectrumRows; ++m) {
        EXPECT_EQ(spectrum.Picture().pixel(kSpectrumColumn, m), kBlack) << "row " << m;
        EXPECT_EQ(spectrum.Levels()[static_cast<std::size_t>(m)], 0.0f);
    }
    // The tone's columns moved on to the right.
    EXPECT_GT(Grey(spectrum.Picture(), kSpectrumColumn + 1, 46), 0);
}

// A full-scale tone at 1440 Hz must light rows 38 and 39 most. Rows outside 30..47 stay below 60,
// so little energy leaks far from the tone.
TEST_F(SpectrumPicture, FullScaleToneAt1440HzLightsRows38And39Only) {
    Feed(Tone(1440.0, 1.0), 1);
    const QImage& p = spectrum.Picture();
    const int row38 = Grey(p, kSpectrumColumn, 38), row39 = Grey(p, kSpectrumColumn, 39);
    EXPECT_GT(row38, 100);
    EXPECT_GT(row39, 100);
    for (int m = 0; m < kSpectrumRows; ++m) {
        if (m == 38 || m == 39) continue;
        const int grey = Grey(p, kSpectrumColumn, m);
        EXPECT_LT(grey, std::min(row38, row39)) << "row " << m;
        if (m < 30 || m > 47) {
            EXPECT_LT(grey, 60) << "row " << m << " far from the tone";
        }
    }
}

// At gain 100, power 0.8 reaches 255 and 0.75 lands between 241 and 254. At kGainStart the same
// 0.8 gives exactly 10. Row 0 covers the special bin 64.
TEST_F(SpectrumPicture, GainAHundredSaturatesABinOfPower08) {
    for (int row : {0, 20, 38, 63}) {
        Feed(BinPower(row, 0.8), 1, 100);
        EXPECT_EQ(Grey(spectrum.Picture(), kSpectrumColumn, row), 255) << "row " << row;
        Feed(BinPower(row, 0.75), 1, 100);
        EXPECT_LT(Grey(spectrum.Picture(), kSpectrumColumn, row), 255) << "row " << row;
        EXPECT_GT(Grey(spectrum.Picture(), kSpectrumColumn, row), 240) << "row " << row;
        // The same bin at the starting gain stays dim.
        Feed(BinPower(row, 0.8), 1, kGainStart);
        EXPECT_EQ(Grey(spectrum.Picture(), kSpectrumColumn, row), 10) << "row " << row;
    }
}

TEST_F(SpectrumPicture, PictureScrollsOnePixelPerBlockInsideItsBorderRows) {
    // The first block's slot 1 differs from the starting slot, so a mark is drawn there.
    Feed(Tone(1440.0, 1.0), 1, kGainStart, 1);  // with a slot mark from top to bottom
    const QImage before = spectrum.Picture().copy();
    Feed(Silence(), 1, kGainStart, 1);
    const QImage& after = spectrum.Picture();
    // Every inner pixel moves one column right, except in the newly drawn column.
    for (int y = 1; y < kHeight - 1; ++y)
        for (int x = 1; x < kWidth - 1; ++x)
            ASSERT_EQ(after.pixel(x + 1, y), x + 1 == kSpectrumColumn ? after.pixel(x + 1, y) : before.pixel(x, y))
                << x << "," << y;
    // Row 0 and the bottom row stay where they are: the mark's ends do not move on.
    ASSERT_EQ(before.pixel(kSpectrumColumn, 0), kBlue);
    // The top and bottom rows do not scroll, so the mark's ends stay put while its middle moves
    // on.
    EXPECT_EQ(after.pixel(kSpectrumColumn + 1, 0), kBlack);
    EXPECT_EQ(after.pixel(kSpectrumColumn, kHeight - 1), kBlue);
    EXPECT_EQ(after.pixel(kSpectrumColumn + 1, kHeight - 1), kBlack);
    EXPECT_EQ(after.pixel(kSpectrumColumn + 1, 1), kBlue);
}

TEST_F(SpectrumPicture, SlotChangeDrawsTheMarkNowAndTheSlotNumber54ColumnsLater) {
    // Past the label of the starting slot, so nothing yellow is near the left edge.
    Feed(Silence(), 120, kGainStart, 0);
    const QRect labelArea(3, kSpectrumRows, 40, kHeight - kSpectrumRows);
    ASSERT_FALSE(AnyYellow(spectrum.Picture(), labelArea));

    Feed(Silence(), 1, kGainStart, 7);
    EXPECT_EQ(spectrum.LastSlotSeen(), 7);
    for (int y = 0; y < kHeight; ++y) {
        // The mark runs the full height at the new column, and below the spectrum rows the column
        // before it stays black.
        EXPECT_EQ(spectrum.Picture().pixel(kSpectrumColumn, y), kBlue) << "row " << y;
        if (y >= kSpectrumRows) {
            EXPECT_EQ(spectrum.Picture().pixel(kSpectrumColumn - 1, y), kBlack) << "row " << y;
        }
    }

    // The label must not appear after 53 more blocks, only on the 54th.
    Feed(Silence(), 53, kGainStart, 7);
    EXPECT_FALSE(AnyYellow(spectrum.Picture(), labelArea)) << "the label came early";
    Feed(Silence(), 1, kGainStart, 7);
    EXPECT_TRUE(AnyYellow(spectrum.Picture(), labelArea)) << "no label 54 blocks after the mark";
    // The label stands below the spectrum rows; the mark has moved 54 columns on.
    EXPECT_FALSE(AnyYellow(spectrum.Picture(), QRect(0, 0, kWidth, kSpectrumRows)));
    for (int y = 1; y < kHeight - 1; ++y) EXPECT_EQ(spectrum.Picture().pixel(kSpectrumColumn + 54, y), kBlue) << "row " << y;

    // No second label while the slot stays.
    const QImage withLabel = spectrum.Picture().copy();
    // The picture keeps scrolling, but with the slot unchanged no label is drawn again.
    Feed(Silence(), 200, kGainStart, 7);
    EXPECT_FALSE(AnyYellow(spectrum.Picture(), labelArea));
    EXPECT_NE(withLabel, spectrum.Picture());
}

// Slot 1 and slot 12 each get 55 blocks, one with the mark and then 54 more, so both labels fall
// in the same area and must differ.
TEST_F(SpectrumPicture, SlotNumberIsTheSlotOfItsMark) {
    // Two labels drawn in the same place as their own pictures must differ (1 versus 12).
    Spectrum other;
    other.SpectrumInit(kWidth, kHeight);
    Feed(Silence(), 1, kGainStart, 1);
    Feed(Silence(), 54, kGainStart, 1);
    for (int i = 0; i < 55; ++i) other.SpectrumUpdate(Silence(), kGainStart, 12);
    const QRect labelArea(3, kSpectrumRows, 40, kHeight - kSpectrumRows);
    EXPECT_NE(spectrum.Picture().copy(labelArea), other.Picture().copy(labelArea));
}

// Painting overwrites the whole red target with the picture and marks the picture clean.
TEST_F(SpectrumPicture, PaintCopiesThePictureAndClearsTheDirtyFlag) {
    Feed(Tone(700.0, 0.8), 30, kGainStart, 3);
    ASSERT_TRUE(spectrum.PictureDirty());
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    screen.fill(Qt::red);
    QPainter painter(&screen);
    spectrum.SpectrumPaint(painter);
    painter.end();
    EXPECT_FALSE(spectrum.PictureDirty());
    EXPECT_EQ(screen, spectrum.Picture());
}

TEST_F(SpectrumPicture, SmallPicturesAreDrawnWithoutWritingOutside) {
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(3, 10), QSize(2, 100), QSize(100, 40)}) {
        Spectrum small;
        small.SpectrumInit(size.width(), size.height());
        // The slot changes every 20 blocks, so marks and labels are drawn on pictures down to 0 ×
        // 0. Only the size is checked.
        for (int i = 0; i < 60; ++i) small.SpectrumUpdate(Tone(1440.0, 1.0), 100, i / 20);
        EXPECT_EQ(small.Picture().size(), size);
    }
}

// --- The widget, control 1036.

class SpectrumViewTest : public testing::Test {
protected:
    void SetUp() override {
        // The palette's window colour is what an unpainted widget shows.
        background = view.palette().color(QPalette::Window).rgb();
        view.resize(kWidth, kHeight);
        view.show();
        // Waiting for exposure makes later grabs show real painting.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Posts blocks from a thread of their own, as the capture thread does, then lets the
    // window thread draw them.
    void PostFromAnotherThread(const SampleBlock& block, int n) {
        // The posts queue work for the window thread, which runs only at processEvents below.
        std::thread capture([&] {
            for (int i = 0; i < n; ++i) view.PostSpectrumUpdate(block);
        });
        capture.join();  // returns without the window thread having run: posting never waits
        QCoreApplication::processEvents();
    }

    bool ShowsOnlyBackground() {
        const QImage shot = view.grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != background) return false;
        return true;
    }

    SpectrumView view;
    QRgb background = 0;
};

// While off, posted blocks are not drawn and not counted, yet the picture already has the widget's
// size.
TEST_F(SpectrumViewTest, StartsOffShowingTheEmptyBackground) {
    EXPECT_FALSE(view.SpectrumOn());
    EXPECT_EQ(view.Gain(), kGainStart);
    EXPECT_EQ(view.Logic().Picture().size(), QSize(kWidth, kHeight));
    PostFromAnotherThread(Tone(1440.0, 1.0), 5);
    EXPECT_EQ(view.BlocksDrawn(), 0);
    EXPECT_TRUE(ShowsOnlyBackground());
}

TEST_F(SpectrumViewTest, OffBlanksAtOnceAndLaterBlocksChangeNothing) {
    view.SetSpectrumOn(true);
    PostFromAnotherThread(Tone(1440.0, 1.0), 10);
    EXPECT_EQ(view.BlocksDrawn(), 10);
    EXPECT_FALSE(ShowsOnlyBackground());
    // While on, the screen is exactly the logic's picture.
    EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32), view.Logic().Picture());

    view.SetSpectrumOn(false);
    EXPECT_TRUE(ShowsOnlyBackground());
    const QImage picture = view.Logic().Picture().copy();
    PostFromAnotherThread(Tone(1000.0, 1.0), 10);
    // A direct SpectrumUpdate while off is also ignored, and the counter stays at 10.
    view.SpectrumUpdate(Tone(1000.0, 1.0));
    EXPECT_EQ(view.BlocksDrawn(), 10);
    EXPECT_EQ(view.Logic().Picture(), picture);
    EXPECT_TRUE(ShowsOnlyBackground());

    // Back on: the picture as it was, then drawing goes on.
    view.SetSpectrumOn(true);
    EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32), picture);
    PostFromAnotherThread(Silence(), 1);
    // The count carries on from 10.
    EXPECT_EQ(view.BlocksDrawn(), 11);
}

// The block is copied at posting time, so overwriting the caller's buffer before drawing changes
// nothing. The result equals a fresh Spectrum fed the tone at kGainStart and slot 0.
TEST_F(SpectrumViewTest, PostedBlockIsACopy) {
    view.SetSpectrumOn(true);
    SampleBlock block = Tone(1440.0, 1.0);
    view.PostSpectrumUpdate(block);
    block = Silence();  // the capture thread reuses its buffer at once
    QCoreApplication::processEvents();

    Spectrum expected;
    expected.SpectrumInit(kWidth, kHeight);
    expected.SpectrumUpdate(Tone(1440.0, 1.0), kGainStart, 0);
    EXPECT_EQ(view.Logic().Picture(), expected.Picture());
}

TEST_F(SpectrumViewTest, BlocksPostedFasterThanDrawnAreBoundedNotPiledUp) {
    view.SetSpectrumOn(true);
    // All blocks arrive before the window thread runs. kMaxPendingBlocks are drawn and the other
    // 300 are counted as dropped.
    const int posted = SpectrumView::kMaxPendingBlocks + 300;
    PostFromAnotherThread(Tone(1440.0, 1.0), posted);
    EXPECT_EQ(view.BlocksDrawn(), SpectrumView::kMaxPendingBlocks);
    EXPECT_EQ(view.BlocksDropped(), 300);
    // Once drawn, the room is free again.
    PostFromAnotherThread(Silence(), 5);
    EXPECT_EQ(view.BlocksDrawn(), SpectrumView::kMaxPendingBlocks + 5);
    EXPECT_EQ(view.BlocksDropped(), 300);
}

TEST_F(SpectrumViewTest, GainAndSlotReachTheDrawing) {
    view.SetSpectrumOn(true);
    const struct {
        int set;
        int kept;
    } gains[] = {{0, 1}, {-5, 1}, {1, 1}, {55, 55}, {100, 100}, {101, 100}};
    for (const auto& g : gains) {
        view.SetGain(g.set);
        EXPECT_EQ(view.Gain(), g.kept) << g.set;
    }
    view.SetGain(100);
    view.SetCurrentSlot(5);
    view.PostSpectrumUpdate(Silence());
    // The Silence block draws slot 5's mark. The next block scrolls that mark to kSpectrumColumn +
    // 1 and lights row 20 at gain 100.
    view.PostSpectrumUpdate(BinPower(20, 0.8));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.Logic().LastSlotSeen(), 5);
    EXPECT_EQ(Grey(view.Logic().Picture(), kSpectrumColumn, 20), 255);
    EXPECT_EQ(view.Logic().Picture().pixel(kSpectrumColumn + 1, 20), kBlue);

    view.PostSpectrumUpdate(Silence(), 6);  // a slot handed over with its block wins
    QCoreApplication::processEvents();
    EXPECT_EQ(view.Logic().LastSlotSeen(), 6);
}

}  // namespace
}  // namespace kavrik::spectrum
