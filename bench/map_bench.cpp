// A full redraw of the map window's picture: the world's land, the ground stations and a layer
// of 100 labelled aircraft, at 1000 x 600 pixels, whole world and zoomed in.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#include "ui/map/atlas_plotter.h"
#include "ui/map/land_shapes.h"
#include "ui/map/map_render.h"
#include "ui/map/map_scene.h"
#include "ui/map/map_view.h"

namespace {

using namespace kavrik::map;

// Builds the scene every redraw draws: land from the file named by KAVRIK_LAND_FILE when it opens
// and parses, otherwise none (with a warning, so the timing still runs), then 16 stations and one
// layer of 100 labelled points. All positions come from a fixed seed, so every run draws the same
// picture.
MapScene DemoScene() {
    MapScene scene;
    QFile file(QStringLiteral(KAVRIK_LAND_FILE));
    if (file.open(QIODevice::ReadOnly)) {
        LandReadResult result = ReadLandShapes(file.readAll());
        if (result.shapes) scene.land = std::make_shared<const LandShapes>(std::move(*result.shapes));
    }
    if (!scene.land) std::fprintf(stderr, "map_bench: land file not read, timing without land\n");

    std::mt19937 random(13);
    std::uniform_real_distribution<float> longitude(-180.0f, 180.0f);
    std::uniform_real_distribution<float> latitude(-70.0f, 80.0f);
    for (int i = 0; i < 16; ++i) {
        scene.stations.push_back({i, "STATION " + std::to_string(i), longitude(random), latitude(random), i == 3});
    }
    PointLayer layer;
    layer.labelColour = kAircraftLabelColour;
    layer.pointColour = kAircraftPointColour;
    layer.fontFamily = kAircraftLabelFont;
    for (int i = 0; i < 100; ++i) {
        char label[8];
        // Labels are "AB" and four digits; i * 37 stays below 10000 for i under 100, so the labels
        // are distinct, e.g. i = 3 gives "AB0111". The 8-byte buffer holds the six characters and
        // the terminator.
        std::snprintf(label, sizeof label, "AB%04d", i * 37 % 10000);
        layer.points.push_back({longitude(random), latitude(random), label});
    }
    scene.layers.push_back(std::move(layer));
    return scene;
}

// Scene, view and image are built once, outside the timed loop, so each iteration times only
// DrawMap painting the same 1000 x 600 image.
void Redraw(benchmark::State& state, double zoom) {
    const MapScene scene = DemoScene();
    MapView view;
    view.SetSize(QSizeF(1000, 600));
    view.ZoomAbout(QPointF(500, 200), zoom);
    QImage image(1000, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        // A fresh painter per iteration, ended before DoNotOptimize, so the drawing is finished
        // and its pixels stay live for the timing.
        QPainter painter(&image);
        DrawMap(painter, scene, view);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // Reports the land's point count, or 0 when the land file was not read, so a result timed
    // without land can be told apart.
    state.counters["points"] = static_cast<double>(scene.land ? scene.land->PointCount() : 0);
}

void BM_MapRedrawWholeWorld(benchmark::State& state) { Redraw(state, 1.0); }
void BM_MapRedrawZoomed4(benchmark::State& state) { Redraw(state, 4.0); }
BENCHMARK(BM_MapRedrawWholeWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRedrawZoomed4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication takes the Qt arguments out of argc and argv before the benchmark library
    // parses what remains.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
