// Makes the map windows the plotter links to. The land file is read once, on the first map,
// and a missing or unreadable file is told once on the status output; every map made later
// shares the same land. The ground stations and the details of hovered aircraft come from
// the sources set here, so the main window only wires them once.
//
// In the program, on the window thread:
//   MapWindowFactory maps(statusLine);
//   maps.SetStationSource([&] { return StationMarksOf(stations.StoredTable(), stations.Names(), -1); });
//   maps.SetDetailsSource([&](const MapPoint& p) { return AircraftDetailsOf(table.Entries(), p); });
//   AtlasPlotter plotter(table, [&] { return maps.Make(); }, messageBox);
//   plotter.onMapClosedByUser = [&] { /* uncheck "DxAtlas" */ };
//   and with each squitter the window receives: maps.SetHeardStation(record.groundStationId).
//
// Threads: window thread only.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/map/map_port.h"
#include "ui/map/map_scene.h"

namespace kavrik::ui {

class MapWindow;

class MapWindowFactory {
public:
    // `status` receives the one line about a missing land file. `landFile` empty: FindLandFile.
    explicit MapWindowFactory(std::function<void(std::string_view)> status, QString landFile = {});

    // A new map window (hidden); empty when the window could not be created.
    MapPortHandle Make();

    // The stations to draw; asked for when a map is made and after each update of its points.
    void SetStationSource(std::function<std::vector<StationMark>()> source);
    // The details line for a hovered point.
    void SetDetailsSource(std::function<std::string(const MapPoint&)> source);
    // The icon and the placer (see MapWindow::SetPlacer) of every map made from now on.
    void SetIcon(const QIcon& icon) { icon_ = icon; }
    void SetPlacer(std::function<void(QWidget&, QSize)> placer) { placer_ = std::move(placer); }
    // The ground station heard last (from the squitters); -1 for none. Redraws an open map.
    void SetHeardStation(int id);
    int HeardStation() const { return heardStation_; }

    // The window made last while it exists, else null.
    MapWindow* Current() const;

private:
    void LoadLandOnce();
    void RefreshStations();

    std::function<void(std::string_view)> status_;
    QString landFile_;
    bool landLoaded_ = false;
    std::shared_ptr<const LandShapes> land_;
    std::function<std::vector<StationMark>()> stationSource_;
    std::function<std::string(const MapPoint&)> detailsSource_;
    int heardStation_ = -1;
    QIcon icon_;
    std::function<void(QWidget&, QSize)> placer_;
    QPointer<QWidget> current_;
};

}  // namespace kavrik::ui
