// Which part of the world the map window shows and how big: an equirectangular projection
// (longitude and latitude scaled alike) with a zoom and a centre. At zoom 1 the whole world
// fits the window; zooming and panning keep the centre inside the world.
#pragma once

#include <QPointF>
#include <QSize>
#include <QSizeF>

namespace kavrik::ui {

inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 64.0;

// The size of a window `width` pixels wide that the whole world fills at zoom 1, without bands
// above and below: twice as wide as high.
inline QSize WorldShapedSize(int width) { return QSize(width, width / 2); }

class MapView {
public:
    void SetSize(QSizeF size);
    QSizeF Size() const { return size_; }
    double Zoom() const { return zoom_; }
    // Longitude, latitude of the window's centre.
    QPointF Centre() const { return centre_; }

    // Pixels per degree.
    double Scale() const;
    QPointF ToScreen(double longitude, double latitude) const;
    QPointF ToWorld(QPointF screen) const;

    // Multiplies the zoom by `factor` keeping the world point under `anchor` (pixels) in place.
    void ZoomAbout(QPointF anchor, double factor);
    // Moves the picture by `delta` pixels.
    void Pan(QPointF delta);
    void Reset();

private:
    void Limit();

    QSizeF size_{1.0, 1.0};
    double zoom_ = 1.0;
    QPointF centre_{0.0, 0.0};
};

}  // namespace kavrik::ui
