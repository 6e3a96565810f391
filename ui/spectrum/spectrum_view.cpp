#include "ui/spectrum/spectrum_view.h"

#include <algorithm>

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

namespace kavrik::spectrum {

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
    // Every paint covers the whole control, with the picture or with the empty background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SpectrumInit();
}

void SpectrumView::PostSpectrumUpdate(const modem::SampleBlock& block) { PostSpectrumUpdate(block, -1); }

void SpectrumView::PostSpectrumUpdate(const modem::SampleBlock& block, int currentSlot) {
    // A decoder running faster than real time would otherwise pile up copies without bound.
    if (pending_.fetch_add(1, std::memory_order_relaxed) >= kMaxPendingBlocks) {
        pending_.fetch_sub(1, std::memory_order_relaxed);
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The lambda owns its copy of the block. Events still queued for a widget that is deleted
    // are discarded with it.
    QMetaObject::invokeMethod(
        this,
        [this, block, currentSlot]() {
            pending_.fetch_sub(1, std::memory_order_relaxed);
            Draw(block, currentSlot >= 0 ? currentSlot : currentSlot_.load(std::memory_order_relaxed));
        },
        Qt::QueuedConnection);
}

void SpectrumView::SetSpectrumOn(bool on) {
    spectrumEnabled_ = on;
    // Off blanks the control now; on shows the picture as it stands.
    if (!on)
        repaint();
    else
        update();
}

void SpectrumView::SetGain(int gain) { gain_ = std::clamp(gain, kGainMin, kGainMax); }

void SpectrumView::SetCurrentSlot(int slot) { currentSlot_.store(slot, std::memory_order_relaxed); }

void SpectrumView::SpectrumUpdate(const modem::SampleBlock& block) { Draw(block, currentSlot_.load(std::memory_order_relaxed)); }

void SpectrumView::Draw(const modem::SampleBlock& block, int currentSlot) {
    if (!spectrumEnabled_) return;
    spectrum_.SpectrumUpdate(block, gain_, currentSlot);
    ++blocksDrawn_;
    update();
}

void SpectrumView::SpectrumInit() { spectrum_.SpectrumInit(width(), height()); }

void SpectrumView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!spectrumEnabled_) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    spectrum_.SpectrumPaint(painter);
}

void SpectrumView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (spectrum_.Picture().size() != size()) SpectrumInit();
}

}  // namespace kavrik::spectrum
