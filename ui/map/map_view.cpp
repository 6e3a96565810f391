#include "ui/map/map_view.h"

#include <algorithm>

namespace kavrik::map {

void MapView::SetSize(QSizeF size) {
    size_ = QSizeF(std::max(1.0, size.width()), std::max(1.0, size.height()));
    Limit();
}

double MapView::Scale() const {
    // At zoom 1 the whole 360 x 180 degrees fit, whichever side of the window is tighter.
    return std::min(size_.width() / 360.0, size_.height() / 180.0) * zoom_;
}

QPointF MapView::ToScreen(double longitude, double latitude) const {
    const double s = Scale();
    return {size_.width() / 2.0 + (longitude - centre_.x()) * s, size_.height() / 2.0 - (latitude - centre_.y()) * s};
}

QPointF MapView::ToWorld(QPointF screen) const {
    const double s = Scale();
    return {centre_.x() + (screen.x() - size_.width() / 2.0) / s, centre_.y() - (screen.y() - size_.height() / 2.0) / s};
}

void MapView::ZoomAbout(QPointF anchor, double factor) {
    if (!(factor > 0.0)) return;
    const QPointF before = ToWorld(anchor);
    zoom_ = std::clamp(zoom_ * factor, kMinZoom, kMaxZoom);
    const QPointF after = ToWorld(anchor);
    centre_ += before - after;
    Limit();
}

void MapView::Pan(QPointF delta) {
    const double s = Scale();
    centre_ += QPointF(-delta.x() / s, delta.y() / s);
    Limit();
}

void MapView::Reset() {
    zoom_ = 1.0;
    centre_ = {0.0, 0.0};
}

void MapView::Limit() {
    // The centre may go as far as keeps the world's edge at the window's middle, no further:
    // the world can never be dragged out of sight.
    centre_.setX(std::clamp(centre_.x(), -180.0, 180.0));
    centre_.setY(std::clamp(centre_.y(), -90.0, 90.0));
}

}  // namespace kavrik::map
