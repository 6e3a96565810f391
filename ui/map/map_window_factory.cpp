/*
 * Creates map windows and keeps the newest one fed. The land file is read at most once and shared
 * by every window. The details source, station source and heard station are stored, so a window
 * made later gets them and the current window is updated when they change. Land problems go to the
 * status callback, and the map is then drawn without land.
 */
#include "ui/map/map_window_factory.h"

#include <QApplication>
#include <QFile>

#include <utility>

#include "ui/map/land_shapes.h"
#include "ui/map/map_window.h"

namespace kavrik::ui {

MapWindowFactory::MapWindowFactory(std::function<void(std::string_view)> status, QString landFile)
    : status_(std::move(status)), landFile_(std::move(landFile)) {}

MapPortHandle MapWindowFactory::Make() {
    // Widgets need a QApplication; without one (a program without windows) there is no map.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return {};
    LoadLandOnce();
    // The land may still be null after a failed load; the window then draws without it.
    auto* window = new MapWindow(land_);
    window->SetDetailsSource(detailsSource_);
    if (!icon_.isNull()) window->setWindowIcon(icon_);
    window->SetPlacer(placer_);
    // Only the newest window is tracked; RefreshStations and SetDetailsSource reach only this one.
    current_ = window;
    RefreshStations();
    return MapPortHandle(window);
}

void MapWindowFactory::SetStationSource(std::function<std::vector<StationMark>()> source) {
    stationSource_ = std::move(source);
    RefreshStations();
}

void MapWindowFactory::SetDetailsSource(std::function<std::string(const MapPoint&)> source) {
    detailsSource_ = std::move(source);
    if (MapWindow* window = Current()) window->SetDetailsSource(detailsSource_);
}

void MapWindowFactory::SetHeardStation(int id) {
    heardStation_ = id;
    RefreshStations();
}

// current_ is only ever assigned a MapWindow, in Make, and the static cast relies on that.
MapWindow* MapWindowFactory::Current() const { return static_cast<MapWindow*>(current_.data()); }

void MapWindowFactory::LoadLandOnce() {
    // The flag is set before trying, so a failed load is neither retried nor reported again for
    // later windows.
    if (landLoaded_) return;
    landLoaded_ = true;
    // A configured path wins; otherwise FindLandFile searches, and an empty result means none was
    // found.
    const QString path = landFile_.isEmpty() ? FindLandFile() : landFile_;
    QString problem;
    if (path.isEmpty()) {
        problem = QStringLiteral("Map: no land file ne_110m_land.geojson found, the map is drawn without land");
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("Map: cannot read %1, the map is drawn without land").arg(path);
        } else {
            LandReadResult result = ReadLandShapes(file.readAll());
            if (result.shapes) {
                land_ = std::make_shared<const LandShapes>(std::move(*result.shapes));
            } else {
                problem = QStringLiteral("Map: %1 is unusable (%2), the map is drawn without land").arg(path, result.error);
            }
        }
    }
    if (!problem.isEmpty() && status_) status_(problem.toStdString());
}

void MapWindowFactory::RefreshStations() {
    MapWindow* window = Current();
    if (window == nullptr || !stationSource_) return;
    std::vector<StationMark> stations = stationSource_();
    // The heard flag is set from the stored id, replacing whatever the source filled in; a
    // negative id marks no station.
    for (StationMark& s : stations) s.heard = heardStation_ >= 0 && s.id == heardStation_;
    window->SetStations(std::move(stations));
}

}  // namespace kavrik::ui
