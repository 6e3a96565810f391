// Our map component: a top-level window "KAVRIK Map" showing the world in an equirectangular
// projection (the land of the Natural Earth 1:110m polygons), the ground stations of the
// system table and the layers of labelled points the plotter sends. The wheel zooms about the
// cursor, dragging pans, a double-click shows the whole world again, resizing keeps the view's
// centre; hovering a point shows its details.
//
// The drawing itself is plain code (map_scene.h, map_view.h, map_render.h); this class holds
// the state and turns window events into it.
//
// Threads: window thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/map/map_port.h"
#include "ui/map/map_scene.h"
#include "ui/map/map_view.h"

namespace kavrik::ui {

class MapWindow : public QWidget, public MapPort {
public:
    // `land` may be empty (the map is then drawn without land); it is shared, never changed.
    explicit MapWindow(std::shared_ptr<const LandShapes> land);
    ~MapWindow() override;

    // MapPort.
    void Place(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void ClearLayers() override;
    int AddLayer() override;
    void SetLabelColour(int layer, ColourRef colour) override;
    void SetLabelFont(int layer, const std::string& family, bool italic) override;
    void SetPointColour(int layer, ColourRef colour) override;
    void SetPoints(int layer, std::vector<MapPoint> points) override;
    void SetClosedHandler(std::function<void()> handler) override;
    // Hides the window and deletes it once control is back in the event loop.
    void Release() override;

    // The ground stations, drawn under the point layers; ClearLayers leaves them alone.
    void SetStations(std::vector<StationMark> stations);
    // The text shown while the cursor rests on a point (empty: just the label).
    void SetDetailsSource(std::function<std::string(const MapPoint&)> source);
    // Who decides where the window goes and how big it is when the plotter places it (given
    // the size asked for); without one the plotter's place is taken as it is.
    void SetPlacer(std::function<void(QWidget& window, QSize asked)> placer) { placer_ = std::move(placer); }

    const MapScene& Scene() const { return scene_; }
    const MapView& View() const { return view_; }
    // The text of the point under the cursor, empty when none.
    const std::string& HoverText() const { return hoverText_; }
    // The map as the window would draw it, at the window's current size.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Redraw();
    void UpdateHover(QPointF position);

    MapScene scene_;
    MapView view_;
    int updateDepth_ = 0;
    bool released_ = false;
    bool dragging_ = false;
    QPointF dragFrom_;
    std::string hoverText_;
    std::function<void()> closedHandler_;
    std::function<std::string(const MapPoint&)> detailsSource_;
    std::function<void(QWidget&, QSize)> placer_;
};

// The details line with the spaces inside each of its fields ("LAT 51 12 30 N") made
// unbreakable, so that a line too long for the window breaks between fields.
QString DetailsInFields(const std::string& details);

}  // namespace kavrik::ui
