/*
 * Paints setup's pictures in code instead of loading them from files. The side picture is a
 * vertical dark-to-light blue gradient with an antenna, and the icon is a blue rounded square with
 * an antenna at 16, 32 and 48 pixels. Both draw the antenna through DrawAntenna, which derives
 * every length from one scale.
 */
#include "setup/wizard/setup_art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace kavrik::setup::wizard {

namespace {

// Radio waves leaving an antenna mast: the product is a receiver.
void DrawAntenna(QPainter& painter, QPointF top, double scale, const QColor& colour) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen width is 8% of the scale, but never less than one pixel.
    QPen pen(colour, std::max(1.0, scale * 0.08));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Two legs splay 0.4 scale sideways over 1.2 scale downward from the top, and the crossbar
    // joins them halfway down.
    painter.drawLine(top, top + QPointF(-scale * 0.4, scale * 1.2));
    painter.drawLine(top, top + QPointF(scale * 0.4, scale * 1.2));
    painter.drawLine(top + QPointF(-scale * 0.2, scale * 0.6), top + QPointF(scale * 0.2, scale * 0.6));
    for (int ring = 1; ring <= 3; ++ring) {
        const double r = scale * 0.25 * ring;
        const QRectF box(top.x() - r, top.y() - r, 2 * r, 2 * r);
        // Qt angles are in sixteenths of a degree: each arc starts at 30 degrees and spans 120,
        // forming a fan above the mast with radii of 0.25, 0.5 and 0.75 scale.
        painter.drawArc(box, 30 * 16, 120 * 16);
    }
}

}  // namespace

QImage SidePicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // An empty size gives a null image, and painting is skipped.
    if (image.isNull()) return image;
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0, 32, 96));
    sky.setColorAt(1, QColor(40, 120, 200));
    painter.fillRect(image.rect(), sky);
    // Example: a picture 120 wide gives a scale of 60, with the mast top centred across the
    // picture and 45% of the way down.
    const double scale = size.width() * 0.5;
    DrawAntenna(painter, QPointF(size.width() / 2.0, size.height() * 0.45), scale, QColor(230, 240, 255));
    return image;
}

QIcon SetupIcon() {
    QIcon icon;
    for (const int side : {16, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0, 64, 160));
        painter.setPen(Qt::NoPen);
        // Inset by half a pixel so that the antialiased edge stays inside the pixmap.
        painter.drawRoundedRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0), side / 6.0, side / 6.0);
        DrawAntenna(painter, QPointF(side / 2.0, side * 0.3), side * 0.45, Qt::white);
        // The painter is ended so the drawing is finished before the pixmap goes into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace kavrik::setup::wizard
