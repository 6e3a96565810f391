/*
 * Loads the splash picture and shows it in a frameless splash window of the picture's size,
 * centred on the primary screen.
 */
#include "setup/wizard/splash_window.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>

namespace kavrik::setup::wizard {

std::unique_ptr<SplashWindow> SplashWindow::Load(const std::string& path) {
    // An empty path or a picture the reader cannot decode gives null, and the caller starts
    // without a splash.
    if (path.empty()) return nullptr;
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (image.isNull()) return nullptr;
    return std::make_unique<SplashWindow>(QPixmap::fromImage(image));
}

SplashWindow::SplashWindow(QPixmap bitmap)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), bitmap_(std::move(bitmap)) {
    setFixedSize(bitmap_.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        // The window is centred within the screen's geometry and offset by the screen's origin;
        // with no primary screen it keeps its default position.
        move(desktop.x() + (desktop.width() - width()) / 2, desktop.y() + (desktop.height() - height()) / 2);
    }
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, bitmap_);
}

}  // namespace kavrik::setup::wizard
