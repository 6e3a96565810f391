/*
 * Builds the up-down control from two child arrow buttons that fill the widget's upper and lower
 * halves. Clicks and the Up and Down keys all leave through the single DeltaPos signal.
 */
#include "spin_arrows.h"

#include <QKeyEvent>

namespace kavrik::window {

SpinArrows::SpinArrows(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    // The widget itself takes focus while its buttons never do, so the arrow keys arrive at
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* b : {up_, down_}) {
        // A held button keeps emitting clicked, so each repeat sends another delta.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(QStringLiteral("Gain up"));
    down_->setAccessibleName(QStringLiteral("Gain down"));
    connect(up_, &QToolButton::clicked, this, [this] { Q_EMIT DeltaPos(-1); });
    connect(down_, &QToolButton::clicked, this, [this] { Q_EMIT DeltaPos(+1); });
}

void SpinArrows::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        Q_EMIT DeltaPos(-1);
    } else if (event->key() == Qt::Key_Down) {
        Q_EMIT DeltaPos(+1);
    } else {
        // Other keys are passed on to the base class rather than swallowed.
        QWidget::keyPressEvent(event);
    }
}

void SpinArrows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower button takes the remainder, so an odd height such as 47 pixels splits into 23 and
    // 24 with no gap.
    down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace kavrik::window
