// The map the aircraft are plotted on, as the plotter sees it: a window that can be placed,
// shown and hidden, holding layers of labelled points that are replaced as a whole. The
// plotter talks to nothing else, so any map component can stand behind this port; ours is
// MapWindow.
//
// Threads: window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavrik::map {

// A colour as 0x00BBGGRR: red in the low byte, blue in the third.
using ColourRef = std::uint32_t;

struct MapPoint {
    float longitude = 0.0f;  // degrees, east positive, -180..180
    float latitude = 0.0f;   // degrees, north positive, -90..90
    std::string label;
};

class MapPort {
public:
    virtual ~MapPort() = default;

    // Screen position and size of the map window in pixels.
    virtual void Place(int left, int top, int width, int height) = 0;
    virtual void SetVisible(bool visible) = 0;

    // Changes made between BeginUpdate and EndUpdate are drawn once, by EndUpdate.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    // Removes every layer of labelled points.
    virtual void ClearLayers() = 0;
    // A new, empty layer of labelled points on top of the others; returns its handle.
    virtual int AddLayer() = 0;
    virtual void SetLabelColour(int layer, ColourRef colour) = 0;
    virtual void SetLabelFont(int layer, const std::string& family, bool italic) = 0;
    virtual void SetPointColour(int layer, ColourRef colour) = 0;
    // Replaces the layer's points.
    virtual void SetPoints(int layer, std::vector<MapPoint> points) = 0;

    // `handler` runs when the user closes the map (its close box). The port stays valid until
    // it is released.
    virtual void SetClosedHandler(std::function<void()> handler) = 0;
    // The owner lets go of the map; the port must not be used afterwards. It may be called from
    // within the closed handler.
    virtual void Release() = 0;
};

struct MapPortRelease {
    void operator()(MapPort* port) const {
        if (port != nullptr) port->Release();
    }
};
using MapPortHandle = std::unique_ptr<MapPort, MapPortRelease>;

// Makes a map; an empty handle when none can be made.
using MapPortFactory = std::function<MapPortHandle()>;

}  // namespace kavrik::map
