/*
 * Draws the uninstaller's pictures with QPainter at whatever size is asked. A shared helper paints
 * a carton with two flaps and an upward arrow, all in proportions of the area it is given. The
 * side picture sets the carton on a blue gradient, and the program icon draws it at three sizes.
 * The check mark is one antialiased polyline on a transparent pixmap.
 */
#include "uninstall/window/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kavrik::uninstall::window {

namespace {

// An open carton with an arrow leaving it: what the uninstaller does.
void DrawCarton(QPainter& p, QRectF area) {
    const qreal w = area.width();
    const qreal h = area.height();
    const QRectF box(area.left() + w * 0.15, area.top() + h * 0.5, w * 0.7, h * 0.4);
    // The outline grows with the area, at a fortieth of its width but never under one pixel.
    p.setPen(QPen(QColor(90, 60, 20), std::max<qreal>(1.0, w / 40)));
    p.setBrush(QColor(205, 160, 90));
    p.drawRect(box);
    QPainterPath flaps;
    flaps.moveTo(box.topLeft());
    // Each flap runs from a top corner outward by a tenth of the width and upward by 8% of the
    // height.
    flaps.lineTo(box.left() - w * 0.1, box.top() - h * 0.08);
    flaps.moveTo(box.topRight());
    flaps.lineTo(box.right() + w * 0.1, box.top() - h * 0.08);
    p.drawPath(flaps);
    QPainterPath arrow;
    const qreal cx = area.center().x();
    // The shaft is 16% of the width and the head 40%: for an area 100 wide that is 16 and 40
    // pixels, with the tip 6% below the area's top.
    arrow.moveTo(cx - w * 0.08, box.top() - h * 0.02);
    arrow.lineTo(cx - w * 0.08, area.top() + h * 0.22);
    arrow.lineTo(cx - w * 0.2, area.top() + h * 0.22);
    arrow.lineTo(cx, area.top() + h * 0.06);
    arrow.lineTo(cx + w * 0.2, area.top() + h * 0.22);
    arrow.lineTo(cx + w * 0.08, area.top() + h * 0.22);
    arrow.lineTo(cx + w * 0.08, box.top() - h * 0.02);
    arrow.closeSubpath();
    p.setBrush(QColor(200, 40, 30));
    p.setPen(QPen(QColor(120, 20, 10), 1));
    p.drawPath(arrow);
}

}  // namespace

QPixmap SidePicture(QSize size) {
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(20, 40, 120));
    sky.setColorAt(1, QColor(110, 150, 220));
    p.fillRect(picture.rect(), sky);
    // The carton's area is square, 90% of the shorter side, centred across and starting 35% down:
    // a 100x200 picture gives a 90-pixel square at (5, 70).
    const qreal side = std::min(size.width(), size.height()) * 0.9;
    DrawCarton(p, QRectF((size.width() - side) / 2, size.height() * 0.35, side, side));
    return picture;
}

QPixmap CheckMark(QSize size) {
    QPixmap mark(size);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is a quarter of the height, never under 1.5, with round caps and joins.
    p.setPen(QPen(Qt::black, std::max(1.5, size.height() / 4.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal w = size.width() - 1;
    const qreal h = size.height() - 1;
    // The stroke starts on the left at 55% of the height, dips to the bottom at 38% of the width
    // and rises to the top right.
    p.drawPolyline(QPolygonF({QPointF(0.5, h * 0.55), QPointF(w * 0.38, h - 0.5), QPointF(w - 0.5, 0.5)}));
    return mark;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int side : {16, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The area starts 0.3 sides above the pixmap and is 1.2 sides tall, so the carton's box
        // lies between 30% and 78% of the height.
        DrawCarton(p, QRectF(0, -side * 0.3, side, side * 1.2));
        // Qt picks among the 16, 32 and 48 pixel versions for each use of the icon.
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace kavrik::uninstall::window
