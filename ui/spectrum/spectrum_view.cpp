#include "ui/spectrum/spectrum_view.h"

#include <algorithm>

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

namespace kavrik::ui {

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
    // Every paint covers the whole control, with the picture or with the empty background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SpectrumInit();
}

void SpectrumView::PostSpectrumUpdate(const modem::SampleBlock& block) {
    PostSpectrumUpdate(block, -1);
}

void SpectrumView::PostSpectrumUpdate(const modem::SampleBlock& block, int currentSlot) {
    // The lambda owns its copy of the block; a widget gone by then drops it.
    QPointer<SpectrumView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, block, currentSlot]() {
            if (!self) return;
            self->Draw(block, currentSlot >= 0 ? currentSlot : self->currentSlot_.load(std::memory_order_relaxed));
        },
        Qt::QueuedConnection);
}

void SpectrumView::SetSpectrumOn(bool on) {
    spectrumEnabled_ = on;
    // Off blanks the control now; on shows the picture as it stands.
    if (!on) repaint(); else update();
}

void SpectrumView::SetGain(int gain) { gain_ = std::clamp(gain, kGainMin, kGainMax); }

void SpectrumView::SetCurrentSlot(int slot) { currentSlot_.store(slot, std::memory_order_relaxed); }

void SpectrumView::SpectrumUpdate(const modem::SampleBlock& block) {
    Draw(block, currentSlot_.load(std::memory_order_relaxed));
}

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

}  // namespace kavrik::ui
