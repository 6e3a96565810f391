// The demo recording played in the main window with "DxAtlas" checked: the map shows the
// decoded aircraft where they are.
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "decoder_window_layout.h"
#include "ui/map/atlas_plotter.h"
#include "ui/map/map_window.h"
#include "window_program.h"
#include "window_test_support.h"

namespace kavrik::window {
namespace {

namespace fs = std::filesystem;

// One aircraft of the demo: its flight id and its last position in degrees, north and east
// positive.
struct Expected {
    const char* flightId;
    double latitude;  // the demo transcript's last position, degrees
    double longitude;
};

// Plays the demo through the whole program with the DxAtlas box checked. The map window must then
// hold one layer with a point per named aircraft at its decoded position, drawn navy, plus a
// highlighted station.
TEST(MapInTheWindow, TheDemoAircraftAreOnTheMapWhereTheyAre) {
    // A work directory of this process's own. It is removed only after the inner scope has
    // destroyed the program.
    const fs::path dir = fs::temp_directory_path() / ("kavrik-map-window-" + std::to_string(::getpid()));
    fs::create_directories(dir / "configs");
    {
        testing::ScriptedBoxes boxes;
        program::ProgramOptions options;
        options.input = std::string(KAVRIK_SAMPLES_DIR) + "/demo.wav";
        options.workdir = dir;
        options.fast = true;
        WindowProgram program(options, boxes);
        ASSERT_EQ(program.OpenInput(), "");
        DecoderWindow& window = program.Window();
        bool ended = false;
        // The callback runs when the input ends; the loop below pumps events until then.
        program.Start([&] { ended = true; });

        // Checking the box links the plotter, which makes its map window through Maps().
        QTest::mouseClick(window.Control<QCheckBox>(id::kDxAtlas), Qt::LeftButton);
        ASSERT_TRUE(program.Atlas().Linked());
        ui::MapWindow* map = program.Maps().Current();
        ASSERT_NE(map, nullptr);
        // As wide as the plotter asks, as high as the whole world then is: no grey bands.
        EXPECT_EQ(map->geometry().size(), ui::WorldShapedSize(ui::kMapWidth));

        // Waits at most three minutes, running queued events in 20 ms slices so the decoding and
        // its timers move on this thread.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!ended && std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(ended);
        testing::Settle();
        // The same window must last through the whole recording.
        ASSERT_EQ(program.Maps().Current(), map);
        // Timer 4 has sent the aircraft during the recording.
        ASSERT_EQ(map->Scene().layers.size(), 1u);

        // A double-click in the aircraft list sends any position that came after the last tick.
        QListWidget* list = window.Control<QListWidget>(id::kAircraftList);
        ASSERT_GT(list->count(), 0);
        const QRect item = list->visualItemRect(list->item(0));
        // A click selects the first item before the double-click on it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
        testing::Settle();
        // After the double-click no in-use aircraft may still hold a position change that has not
        // been sent.
        for (const protocol::AircraftEntry& e : program.Program().Decoder().Aircraft().Entries()) {
            EXPECT_FALSE(e.inUse && e.positionChanged) << e.flightId;
        }

        const std::vector<ui::MapPoint>& points = map->Scene().layers[0].points;
        int named = 0;
        // Only aircraft with a flight id or a registration get a point.
        for (const protocol::AircraftEntry& e : program.Program().Decoder().Aircraft().Entries())
            named += e.inUse && !(e.flightId.empty() && e.registration.empty());
        EXPECT_EQ(static_cast<int>(points.size()), named);

        // Written as degrees, minutes and seconds, e.g. 51 + 43/60 = 51.7167 N; the negative
        // longitudes are west.
        const Expected expected[] = {
            {"BA0117", 51.0 + 43.0 / 60, -(30.0 + 45.0 / 60)},
            {"UA0901", 49.0 + 41.0 / 60 + 34.0 / 3600, -(21.0 + 50.0 / 60 + 23.0 / 3600)},
            {"AF0066", 53.0 + 10.0 / 60 + 55.0 / 3600, -(37.0 + 36.0 / 60)},
        };
        const QImage image = map->Render();
        for (const Expected& x : expected) {
            SCOPED_TRACE(x.flightId);
            const auto p =
                std::find_if(points.begin(), points.end(), [&](const ui::MapPoint& m) { return m.label == x.flightId; });
            ASSERT_NE(p, points.end());
            // The tolerance of 1/1800 degree is two seconds of arc.
            EXPECT_NEAR(p->latitude, x.latitude, 1.0 / 1800);
            EXPECT_NEAR(p->longitude, x.longitude, 1.0 / 1800);
            const QPoint pixel = map->View().ToScreen(p->longitude, p->latitude).toPoint();
            // The masks drop the alpha byte, so only the colour is compared.
            EXPECT_EQ(image.pixel(pixel) & 0xFFFFFF, qRgb(0, 0, 128) & 0xFFFFFF);
        }
        EXPECT_FALSE(map->Scene().stations.empty());
        EXPECT_TRUE(std::any_of(map->Scene().stations.begin(), map->Scene().stations.end(), [](const ui::StationMark& s) {
            return s.heard;
        })) << "the station of the last squitter stands out";
        EXPECT_TRUE(boxes.warnings.empty());

        // Unchecking the box unlinks the plotter and hides the map window.
        QTest::mouseClick(window.Control<QCheckBox>(id::kDxAtlas), Qt::LeftButton);
        EXPECT_FALSE(program.Atlas().Linked());
        EXPECT_FALSE(map->isVisible());
        program.StopWithoutAsking();
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kavrik::window
