/*
 * A frameless top-level window that shows the background picture. Each resize redraws the picture
 * for the new size with DrawBackground, and each paint copies only the damaged rectangle from that
 * stored picture, so the picture must be drawn before the window is painted.
 */
#include "setup/wizard/background_window.h"

#include <QCloseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "setup/wizard/setup_art.h"

namespace kavrik::setup::wizard {

BackgroundWindow::BackgroundWindow(BackgroundSettings settings, const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), settings_(std::move(settings)) {
    setWindowTitle(title);
    setWindowIcon(SetupIcon());
    // The picture covers every pixel; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackgroundWindow::closeEvent(QCloseEvent* event) {
    // A close that comes from the window system or the user is ignored; a close() called by the
    // program still goes through.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void BackgroundWindow::resizeEvent(QResizeEvent* event) {
    picture_ = DrawBackground(settings_, event->size());
    QWidget::resizeEvent(event);
}

void BackgroundWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), picture_, event->rect());
}

}  // namespace kavrik::setup::wizard
