// The waterfall control of the main window (control 1036): a thin widget over Spectrum.
//
// Blocks arrive from the capture thread through PostSpectrumUpdate, which copies the block and
// queues it to the widget's thread without ever waiting; the widget draws it there with the
// gain and slot it holds. At most kMaxPendingBlocks wait to be drawn; further blocks are
// dropped until the widget's thread catches up (a recording decoded faster than real time).
// The widget must outlive the threads that post to it. Everything else is called on the
// widget's thread.
#pragma once

#include <atomic>

#include <QWidget>

#include "modem/sample_block.h"
#include "ui/spectrum/spectrum.h"

namespace kavrik::spectrum {

class SpectrumView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxPendingBlocks = 200;  // 5 s of audio

    explicit SpectrumView(QWidget* parent = nullptr);

    // Any thread: a copy of the block is drawn later on the widget's thread. The slot drawn
    // with it is the one set by SetCurrentSlot when the block is drawn.
    void PostSpectrumUpdate(const modem::SampleBlock& block);
    // Any thread: the same, with the slot published together with this block.
    void PostSpectrumUpdate(const modem::SampleBlock& block, int currentSlot);

    // "Spectrum" box: off blanks the control at once and later blocks change nothing; on
    // shows the picture again as it was and draws the blocks that follow. Starts off.
    void SetSpectrumOn(bool on);
    bool SpectrumOn() const { return spectrumEnabled_; }
    // Display gain 1..100 (values outside are limited).
    void SetGain(int gain);
    int Gain() const { return gain_; }
    // The published slot number (0..12) used for the slot marks.
    void SetCurrentSlot(int slot);

    // Draws one block now, as a queued post does (widget's thread).
    void SpectrumUpdate(const modem::SampleBlock& block);
    // Creates the picture at the widget's current size (done again on a size change).
    void SpectrumInit();

    const Spectrum& Logic() const { return spectrum_; }
    // Blocks drawn since the start.
    long long BlocksDrawn() const { return blocksDrawn_; }
    // Blocks dropped because too many were waiting; any thread.
    long long BlocksDropped() const { return dropped_.load(std::memory_order_relaxed); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Draw(const modem::SampleBlock& block, int currentSlot);

    Spectrum spectrum_;
    bool spectrumEnabled_ = false;
    int gain_ = kGainStart;
    std::atomic<int> currentSlot_{0};
    std::atomic<int> pending_{0};
    std::atomic<long long> dropped_{0};
    long long blocksDrawn_ = 0;
};

}  // namespace kavrik::spectrum
