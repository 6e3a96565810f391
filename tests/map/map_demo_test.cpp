// The demo recording decoded without a window, then its aircraft on our map behind the plotter.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "receiver_program.h"
#include "ui/map/atlas_plotter.h"
#include "ui/map/map_sources.h"
#include "ui/map/map_window.h"
#include "ui/map/map_window_factory.h"

namespace kavrik::ui {
namespace {

namespace fs = std::filesystem;

// Any warning or question shown during the test counts as a failure.
class NoMessages : public platform::MessageBoxes {
public:
    void Show(QWidget*, std::string_view, std::string_view text, platform::MessageIcon) override {
        ADD_FAILURE() << "unexpected warning: " << text;
    }
    bool AskYesNo(QWidget*, std::string_view, std::string_view text) override {
        ADD_FAILURE() << "unexpected question: " << text;
        return false;
    }
};

// A flight id together with the position its point is expected at.
struct Expected {
    const char* flightId;
    double latitude;  // the demo transcript's last position, degrees
    double longitude;
};

TEST(MapAfterTheDemo, OnePointPerNamedAircraftAtItsPositionAndNavyInThePicture) {
    // A per-process work directory, with a configs subdirectory, for the program.
    const fs::path dir = fs::temp_directory_path() / ("kavrik-map-demo-" + std::to_string(::getpid()));
    fs::create_directories(dir / "configs");
    program::ProgramOptions options;
    options.input = std::string(KAVRIK_SAMPLES_DIR) + "/demo.wav";
    options.workdir = dir;
    // Temporary files catch the program's output and error streams. They are closed, and so
    // removed, only after the block below.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    {
        // The program lives inside this block, so it and everything that refers to it are
        // destroyed before the files are closed and the directory is removed.
        program::ReceiverProgram program(options, out, err);
        ASSERT_EQ(program.OpenInput(), "");
        bool finished = false;
        QEventLoop loop;
        program.ReceiverStart([&] {
            finished = true;
            loop.quit();
        });
        // A limit of 240000 ms, four minutes, ends the wait if decoding never finishes.
        QTimer::singleShot(240000, &loop, &QEventLoop::quit);
        // If decoding already finished inside ReceiverStart, quit was called before exec and would
        // not stop a later exec, which would then wait out the full limit.
        if (!finished) loop.exec();
        program.ReceiverStop();
        ASSERT_TRUE(finished) << "the demo was not decoded in time";

        protocol::Decoder& decoder = program.Decoder();
        protocol::AircraftTable& table = decoder.Aircraft();
        // auto makes a copy, so the details source below reads the entries as they stand now.
        const auto entries = table.Entries();

        NoMessages messages;
        std::vector<std::string> status;
        // Status lines from the factory are collected, and the test ends by requiring that there
        // are none.
        MapWindowFactory factory([&](std::string_view line) { status.emplace_back(line); }, QStringLiteral(KAVRIK_LAND_FILE));
        const protocol::StationNameTable names = decoder.Stations().Names();
        const protocol::SystemTable systemTable = decoder.Stations().StoredTable();
        factory.SetStationSource([&] { return StationMarksOf(systemTable, names, -1); });
        factory.SetHeardStation(decoder.Squitter().groundStationId);
        factory.SetDetailsSource([&](const MapPoint& p) { return AircraftDetailsOf(entries, p); });
        AtlasPlotter plotter(
            table, [&] { return factory.Make(); }, messages);
        ASSERT_TRUE(plotter.AtlasStart());
        plotter.RefreshChangedAircraft();  // the demo's reports left their flags set
        MapWindow* map = factory.Current();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->Scene().layers.size(), 1u);
        const std::vector<MapPoint>& points = map->Scene().layers[0].points;

        int named = 0;
        // An aircraft counts when it is in use and has a flight id or a registration, the same
        // rule the plot applies.
        for (const protocol::AircraftEntry& e : entries) named += e.inUse && !(e.flightId.empty() && e.registration.empty());
        EXPECT_EQ(static_cast<int>(points.size()), named);

        // Degrees are built from the transcript's degrees, minutes and seconds, with west
        // longitudes negative; for example, 51°43′ is 51.7166….
        const Expected expected[] = {
            {"BA0117", 51.0 + 43.0 / 60, -(30.0 + 45.0 / 60)},
            {"UA0901", 49.0 + 41.0 / 60 + 34.0 / 3600, -(21.0 + 50.0 / 60 + 23.0 / 3600)},
            {"AF0066", 53.0 + 10.0 / 60 + 55.0 / 3600, -(37.0 + 36.0 / 60)},
        };
        const QImage image = map->Render();
        // KAVRIK_MAP_PICTURE=file.png keeps the picture for a person to look at.
        if (const QString keep = qEnvironmentVariable("KAVRIK_MAP_PICTURE"); !keep.isEmpty()) image.save(keep);
        for (const Expected& x : expected) {
            SCOPED_TRACE(x.flightId);
            const auto p = std::find_if(points.begin(), points.end(), [&](const MapPoint& m) { return m.label == x.flightId; });
            ASSERT_NE(p, points.end());
            // The transcript's seconds are cut, not rounded.
            EXPECT_NEAR(p->latitude, x.latitude, 1.0 / 1800);
            EXPECT_NEAR(p->longitude, x.longitude, 1.0 / 1800);
            // The pixel at each point's screen position in the rendered image must be navy,
            // qRgb(0,0,128). Only the RGB bits are compared, because pixel() also returns alpha.
            const QPoint pixel = map->View().ToScreen(p->longitude, p->latitude).toPoint();
            EXPECT_EQ(image.pixel(pixel) & 0xFFFFFF, qRgb(0, 0, 128) & 0xFFFFFF);
            // The details text for the point must contain " FLT " followed by its flight id.
            EXPECT_NE(AircraftDetailsOf(entries, *p).find(" FLT " + std::string(x.flightId)), std::string::npos);
        }
        EXPECT_FALSE(map->Scene().stations.empty()) << "the demo's system table has stations with positions";
        EXPECT_TRUE(status.empty());
        plotter.AtlasStop();
        // Objects whose deletion was posted with deleteLater are deleted now, still inside the
        // block.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::fclose(out);
    std::fclose(err);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kavrik::ui
