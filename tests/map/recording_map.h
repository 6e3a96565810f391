// A map port that writes down every call, in order, as one line each.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ui/map/map_port.h"

namespace kavrik::map::testing {

// What the maps of one test were told; outlives the maps, which delete themselves on Release.
struct MapRecord {
    // One line per logged call in call order, e.g. "Points 0 2" for two points sent to layer 0.
    std::vector<std::string> calls;
    // The points of the most recent SetPoints on any map and any layer, moved in.
    std::vector<MapPoint> lastPoints;
    std::function<void()> closed;  // the handler of the map linked last
    // How many maps were made, counted in the constructor.
    int made = 0;
};

class RecordingMap : public MapPort {
public:
    explicit RecordingMap(MapRecord& record) : record_(record) { ++record_.made; }

    void Place(int left, int top, int width, int height) override {
        Log("Place " + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
            std::to_string(height));
    }
    void SetVisible(bool visible) override { Log(visible ? "Show" : "Hide"); }
    void BeginUpdate() override { Log("BeginUpdate"); }
    void EndUpdate() override { Log("EndUpdate"); }
    void ClearLayers() override { Log("ClearLayers"); }
    int AddLayer() override {
        Log("AddLayer");
        // Layer indices start at 0 for each map and do not restart after ClearLayers.
        return layers_++;
    }
    void SetLabelColour(int layer, ColourRef colour) override { Log("LabelColour " + std::to_string(layer) + " " + Hex(colour)); }
    void SetLabelFont(int layer, const std::string& family, bool italic) override {
        Log("LabelFont " + std::to_string(layer) + " " + family + (italic ? " italic" : " upright"));
    }
    void SetPointColour(int layer, ColourRef colour) override { Log("PointColour " + std::to_string(layer) + " " + Hex(colour)); }
    void SetPoints(int layer, std::vector<MapPoint> points) override {
        Log("Points " + std::to_string(layer) + " " + std::to_string(points.size()));
        record_.lastPoints = std::move(points);
    }
    // The handler is stored, not logged, so it does not show in calls.
    void SetClosedHandler(std::function<void()> handler) override { record_.closed = std::move(handler); }
    void Release() override {
        Log("Release");
        // Each map must be made with new and never touched after Release; the record it wrote to
        // lives on.
        delete this;
    }

private:
    void Log(std::string line) { record_.calls.push_back(std::move(line)); }
    static std::string Hex(ColourRef c) {
        std::ostringstream s;
        // Uppercase hex with a 0x prefix and no leading zeros.
        s << "0x" << std::hex << std::uppercase << c;
        return s.str();
    }

    // Held by reference, so the record must outlive every map that writes to it.
    MapRecord& record_;
    int layers_ = 0;
};

}  // namespace kavrik::map::testing
