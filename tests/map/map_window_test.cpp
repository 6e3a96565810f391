/*
 * Tests MapWindow, the widget that draws land, station marks and aircraft layers, both alone and
 * behind AtlasPlotter through MapWindowFactory. It also tests the land-file lookup and the map's
 * warning box. Pixel checks read Render() at world positions passed through View().ToScreen, so
 * they hold at any scale. Aircraft are sent with the MapPort calls in the plotter's order:
 * BeginUpdate, ClearLayers, AddLayer, styling, SetPoints, EndUpdate.
 */
#include "ui/map/map_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/qt_message_boxes.h"
#include "protocol/ports.h"
#include "ui/map/atlas_plotter.h"
#include "ui/map/map_render.h"
#include "ui/map/map_window_factory.h"

namespace kavrik::map {
namespace {

// The colour of aircraft points. It is compared with the alpha byte masked off.
constexpr QRgb kNavy = qRgb(0, 0, 128);

std::shared_ptr<const LandShapes> ShippedLand() {
    // The land file is read once per test program and shared by every window as shared const data.
    // A failure to open or parse is recorded as a test failure.
    static const std::shared_ptr<const LandShapes> land = [] {
        QFile file(QStringLiteral(KAVRIK_LAND_FILE));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        LandReadResult result = ReadLandShapes(file.readAll());
        EXPECT_TRUE(result.shapes);
        return std::make_shared<const LandShapes>(std::move(*result.shapes));
    }();
    return land;
}

// The aircraft layer as the plotter sends it.
void SendAircraft(MapPort& map, std::vector<MapPoint> points) {
    // ClearLayers comes first, so each call replaces the layer sent before. The index from
    // AddLayer then addresses every styling call.
    map.BeginUpdate();
    map.ClearLayers();
    const int layer = map.AddLayer();
    map.SetLabelColour(layer, kAircraftLabelColour);
    map.SetLabelFont(layer, kAircraftLabelFont, false);
    map.SetPointColour(layer, kAircraftPointColour);
    map.SetPoints(layer, std::move(points));
    map.EndUpdate();
}

QPoint Pixel(const MapWindow& window, double longitude, double latitude) {
    // toPoint rounds to the nearest whole pixel.
    return window.View().ToScreen(longitude, latitude).toPoint();
}

// A loose test for the cyan label colour after anti-aliasing: little red, and green and blue both
// high and close to each other.
bool Cyanish(QRgb c) { return qRed(c) < 120 && qGreen(c) > 160 && qBlue(c) > 160 && qAbs(qGreen(c) - qBlue(c)) < 40; }

// Columns of the image, in [x0, x1), on rows y-6..y+6, that hold label text.
std::vector<int> CyanColumns(const QImage& image, int x0, int x1, int y) {
    std::vector<int> columns;
    // The column range is held inside the image, and rows outside it are skipped below.
    for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
        for (int dy = -6; dy <= 6; ++dy) {
            const int row = y + dy;
            if (row >= 0 && row < image.height() && Cyanish(image.pixel(x, row))) {
                columns.push_back(x);
                // Each column is listed once, at its first cyan row, so the list is ascending.
                break;
            }
        }
    }
    return columns;
}

// Keeps the text of each box shown and answers no to every question.
class RecordingMessageBox : public platform::MessageBoxes {
public:
    void Show(QWidget*, std::string_view, std::string_view text, platform::MessageIcon) override { warnings.emplace_back(text); }
    bool AskYesNo(QWidget*, std::string_view, std::string_view) override { return false; }
    std::vector<std::string> warnings;
};

// Runs pending deferred deletions now, without an event loop, so windows released with deleteLater
// are really gone.
void DeleteReleasedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Place sets the window's own geometry from the kMap constants, 500x350 at 50,50. The window is
// top level and does not quit the application when closed.
TEST(MapWindow, PlacedShownAndTitled) {
    MapWindow window(ShippedLand());
    window.Place(kMapLeft, kMapTop, kMapWidth, kMapHeight);
    window.SetVisible(true);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KAVRIK Map"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.size(), QSize(500, 350));
    EXPECT_EQ(window.pos(), QPoint(50, 50));
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    window.SetVisible(false);
    EXPECT_FALSE(window.isVisible());
}

// DetailsInFields joins the words inside each field with non-breaking spaces, so text can wrap
// only between fields. Splitting on plain spaces then gives back whole fields, e.g. "LAT 51 12 30
// N" as one piece.
TEST(MapWindow, TheDetailsLineBreaksOnlyBetweenItsFields) {
    const QString nbsp(QChar::Nbsp);
    struct Case {
        std::string details;
        QStringList fields;
    };
    for (const Case& c :
         std::vector<Case>{{" UTC 12:00:00  FLT BA0117 G-ABCD ICAO 4CA123 AID 2A LAT 51 12 30 N  LON 10 2 3 W  ",
                            {"UTC 12:00:00", "FLT BA0117", "G-ABCD", "ICAO 4CA123", "AID 2A", "LAT 51 12 30 N", "LON 10 2 3 W"}},
                           {"BA0117", {"BA0117"}},
                           {"", {}}}) {
        SCOPED_TRACE(c.details);
        const QStringList fields = DetailsInFields(c.details).split(' ', Qt::SkipEmptyParts);
        QStringList expected;
        for (const QString& field : c.fields) expected.push_back(QString(field).replace(' ', nbsp));
        EXPECT_EQ(fields, expected);
    }
}

TEST(MapWindow, AnAircraftIsANavyPointWithItsCyanLabelBesideIt) {
    MapWindow window(ShippedLand());
    window.Place(kMapLeft, kMapTop, kMapWidth, kMapHeight);
    // The second aircraft sits at 179 E, next to the right edge of the whole-world picture.
    SendAircraft(window, {{-30.75f, 51.72f, "BA0117"}, {179.0f, -10.0f, "EDGE01"}});
    const QImage image = window.Render();
    ASSERT_EQ(image.size(), QSize(500, 350));

    const QPoint ba = Pixel(window, -30.75, 51.72);
    EXPECT_EQ(image.pixel(ba) & 0xFFFFFF, kNavy & 0xFFFFFF);
    const std::vector<int> right = CyanColumns(image, ba.x() - 60, ba.x() + 80, ba.y());
    ASSERT_FALSE(right.empty()) << "the label is drawn";
    // The first cyan column must lie right of the point's radius plus one pixel.
    EXPECT_GT(right.front(), ba.x() + kPointRadius + 1) << "the label keeps clear of its point";

    // At the right edge the label goes to the point's left instead of leaving the window.
    const QPoint edge = Pixel(window, 179.0, -10.0);
    EXPECT_EQ(image.pixel(edge) & 0xFFFFFF, kNavy & 0xFFFFFF);
    // Scans from 80 pixels left of the point to the window's right edge.
    const std::vector<int> left = CyanColumns(image, edge.x() - 80, 500, edge.y());
    ASSERT_FALSE(left.empty());
    // The last cyan column must lie left of the point, so the label was placed on the left.
    EXPECT_LT(left.back(), edge.x() - kPointRadius - 1);
}

TEST(MapWindow, LandAndSeaAndALabelThatFitsNowhereIsClipped) {
    MapWindow window(ShippedLand());
    // In a 120x80 window the long label fits on neither side. The point pixel must stay navy, so
    // the label does not cover its point.
    window.Place(0, 0, 120, 80);
    SendAircraft(window, {{0.0f, 0.0f, "A VERY LONG LABEL THAT CANNOT FIT"}});
    const QImage image = window.Render();
    // 20 E 10 N is land and 30 W 0 N is sea, so they must draw differently.
    EXPECT_NE(image.pixel(Pixel(window, 20.0, 10.0)), image.pixel(Pixel(window, -30.0, 0.0))) << "Africa against the Atlantic";
    EXPECT_EQ(image.pixel(Pixel(window, 0.0, 0.0)) & 0xFFFFFF, kNavy & 0xFFFFFF);
}

TEST(MapWindow, WheelZoomsAboutTheCursorDragPansDoubleClickResetsAndResizeFollows) {
    MapWindow window(ShippedLand());
    window.Place(0, 0, 500, 350);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QPointF cursor(400, 100);
    const QPointF world = window.View().ToWorld(cursor);
    // An angle delta of 240 is two wheel notches of 120 each.
    QWheelEvent wheel(cursor, window.mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &wheel);
    EXPECT_GT(window.View().Zoom(), 1.3);
    // The world point that was under the cursor before the wheel must still be under it.
    EXPECT_NEAR(window.View().ToScreen(world.x(), world.y()).x(), cursor.x(), 1e-6);
    EXPECT_NEAR(window.View().ToScreen(world.x(), world.y()).y(), cursor.y(), 1e-6);

    const QPointF before = window.View().ToScreen(0.0, 0.0);
    // A drag from (200,200) to (260,160) must pan the picture by exactly (60,-40).
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(&window, QPoint(230, 180));
    QTest::mouseMove(&window, QPoint(260, 160));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(260, 160));
    const QPointF after = window.View().ToScreen(0.0, 0.0);
    EXPECT_NEAR(after.x() - before.x(), 60.0, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), -40.0, 1e-6);

    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_DOUBLE_EQ(window.View().Zoom(), 1.0) << "a double-click shows the whole world again";
    // After the reset the map centre is back at the middle of the 500x350 window.
    EXPECT_EQ(window.View().ToScreen(0.0, 0.0), QPointF(250, 175));

    // A resize must reach the view's size and the rendered image.
    window.resize(800, 400);
    QApplication::processEvents();
    EXPECT_EQ(window.View().Size(), QSizeF(800, 400));
    EXPECT_EQ(window.Render().size(), QSize(800, 400));
}

TEST(MapWindow, HoveringAPointShowsItsDetails) {
    MapWindow window(ShippedLand());
    window.Place(0, 0, 500, 350);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SendAircraft(window, {{10.0f, 20.0f, "BA0117"}, {-60.0f, -20.0f, "N123AB"}});
    // The details source gives a line only for BA0117, so N123AB tests the fallback to the label.
    window.SetDetailsSource(
        [](const MapPoint& p) { return p.label == "BA0117" ? std::string(" UTC 12:00:00 FLT BA0117") : std::string(); });

    // Two pixels off the point still counts as over it.
    QTest::mouseMove(&window, Pixel(window, 10.0, 20.0) + QPoint(2, 1));
    EXPECT_EQ(window.HoverText(), " UTC 12:00:00 FLT BA0117");
    QTest::mouseMove(&window, Pixel(window, -60.0, -20.0));
    EXPECT_EQ(window.HoverText(), "N123AB") << "without details, the label";
    // Away from every point the hover text is empty.
    QTest::mouseMove(&window, QPoint(5, 5));
    EXPECT_EQ(window.HoverText(), "");
}

// The plotter, our factory and its windows together.
class MapBehindPlotter : public ::testing::Test {
protected:
    // Records a position for the aircraft from ground station 5 in direction 1, so the next
    // RefreshChangedAircraft has something to send.
    void Report(int aircraftId, const std::string& flightId, std::uint32_t longitude, std::uint32_t latitude) {
        protocol::LinkContext context;
        context.direction = 1;
        context.groundStationId = 5;
        context.aircraftId = static_cast<std::uint8_t>(aircraftId);
        table.RecordFrequencyData(context, {flightId, true, longitude, latitude, 100});
    }
    // Stops the plotter and runs the deferred deletes, so no window outlives the fixture.
    void TearDown() override {
        plotter.AtlasStop();
        DeleteReleasedWindows();
    }

    // Members are built in declaration order. The table needs the window and feed ports, the
    // factory reports to status, and the plotter needs the table, the factory and messages, all
    // declared before it.
    protocol::NullWindowPort window;
    protocol::NullFeedPort feed;
    protocol::AircraftTable table{window, feed};
    RecordingMessageBox messages;
    std::vector<std::string> status;
    MapWindowFactory factory{[this](std::string_view line) { status.emplace_back(line); }, QStringLiteral(KAVRIK_LAND_FILE)};
    // The plotter makes each map through the factory, so factory.Current() is the window it draws
    // in.
    AtlasPlotter plotter{table, [this] { return factory.Make(); }, messages};
};

TEST_F(MapBehindPlotter, ClosingTheWindowUnchecksTheBoxAndReopeningShowsTheCurrentAircraft) {
    int unchecked = 0;
    // Counts the calls that uncheck the box when the user closes the map.
    plotter.onMapClosedByUser = [&] { ++unchecked; };
    ASSERT_TRUE(plotter.AtlasStart());
    MapWindow* first = factory.Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry().size(), QSize(500, 350));
    Report(1, "BA0117", 0x1000, 0x2000);
    plotter.RefreshChangedAircraft();
    ASSERT_EQ(first->Scene().layers.size(), 1u);
    EXPECT_EQ(first->Scene().layers[0].points.size(), 1u);

    // A user close must call the handler once and unlink the plotter. The window goes away at the
    // next deferred delete.
    EXPECT_TRUE(first->close());
    EXPECT_EQ(unchecked, 1);
    EXPECT_FALSE(plotter.Linked());
    DeleteReleasedWindows();
    EXPECT_EQ(factory.Current(), nullptr) << "the closed window is gone";

    Report(1, "BA0117", 0x1001, 0x2000);
    plotter.RefreshChangedAircraft();  // a timer tick: nothing to send to
    plotter.AtlasStop();               // the box unchecked by the close
    EXPECT_EQ(unchecked, 1);

    // The new window must get every current aircraft, not only the changed one. So BA0117 must
    // arrive at its newer 0x1001 position as well as UA0901.
    ASSERT_TRUE(plotter.AtlasStart());
    MapWindow* second = factory.Current();
    ASSERT_NE(second, nullptr);
    Report(2, "UA0901", 0x3000, 0x4000);
    plotter.RefreshChangedAircraft();
    ASSERT_EQ(second->Scene().layers.size(), 1u);
    const std::vector<MapPoint>& points = second->Scene().layers[0].points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].label, "BA0117");
    EXPECT_EQ(points[0].longitude, static_cast<float>(AngleToDegrees(0x1001)));
    EXPECT_TRUE(messages.warnings.empty());
    EXPECT_TRUE(status.empty()) << "the land file was found";
}

TEST_F(MapBehindPlotter, StationsStayWhenTheAircraftLayerIsReplacedAndTheHeardOneStandsOut) {
    // The station source and heard station are set on the factory before the window exists, so the
    // first window starts with them.
    factory.SetStationSource([] {
        return std::vector<StationMark>{{1, "ONE", -122.1f, 37.4f, false}, {7, "SEVEN", -22.4f, 63.9f, false}};
    });
    factory.SetHeardStation(7);
    ASSERT_TRUE(plotter.AtlasStart());
    MapWindow* map = factory.Current();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->Scene().stations.size(), 2u);
    EXPECT_FALSE(map->Scene().stations[0].heard);
    EXPECT_TRUE(map->Scene().stations[1].heard);

    Report(1, "BA0117", 0x1000, 0x2000);
    plotter.RefreshChangedAircraft();
    // Replacing the aircraft layer must leave the station marks alone.
    EXPECT_EQ(map->Scene().stations.size(), 2u) << "clearing the layers leaves the stations";
    const QImage image = map->Render();
    // The heard station must draw differently from the unheard one.
    EXPECT_NE(image.pixel(Pixel(*map, -22.4, 63.9)), image.pixel(Pixel(*map, -122.1, 37.4)));

    // Changing the heard station updates the open window at once.
    factory.SetHeardStation(1);
    EXPECT_TRUE(map->Scene().stations[0].heard);
    EXPECT_FALSE(map->Scene().stations[1].heard);
}

TEST(MapWindowFactory, AMissingOrUnreadableLandFileIsToldOnceAndTheMapHasNoLand) {
    QTemporaryDir dir;
    QFile bad(dir.filePath(QStringLiteral("bad.geojson")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"type\":\"FeatureCollection\",\"features\":[");
    bad.close();
    // Three bad paths: a missing file, truncated JSON and a directory.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.geojson")), bad.fileName(), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        std::vector<std::string> status;
        MapWindowFactory factory([&](std::string_view line) { status.emplace_back(line); }, path);
        // Making two windows from one factory shows that the failure is reported only once per
        // factory.
        for (int i = 0; i < 2; ++i) {
            MapPortHandle map = factory.Make();
            ASSERT_TRUE(map);
            MapWindow* window = factory.Current();
            ASSERT_NE(window, nullptr);
            // Without land data the scene has no land.
            EXPECT_EQ(window->Scene().land, nullptr);
            window->Place(0, 0, 360, 180);
            SendAircraft(*map, {{0.0f, 0.0f, "X"}});
            const QImage image = window->Render();
            // Without land, a point on Africa and a point in the Atlantic must draw the same.
            EXPECT_EQ(image.pixel(Pixel(*window, 20.0, 10.0)), image.pixel(Pixel(*window, -40.0, 10.0))) << "no land";
        }
        DeleteReleasedWindows();
        ASSERT_EQ(status.size(), 1u);
        EXPECT_NE(status[0].find("without land"), std::string::npos);
    }
}

TEST(QtMessageBoxes, TheMapWarningIsABoxOfItsOwnThatOkCloses) {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool owned = true;
    // Polls every 10 ms for the modal box, records what it shows and clicks OK; Show blocks until
    // then.
    QTimer answer;  // the person at the screen, looking until the box is there
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        answer.stop();
        text = box->text();
        icon = box->icon();
        // The box must have no parent widget.
        owned = box->parentWidget() != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    platform::QtMessageBoxes().Show(nullptr, kMapMessageCaption, "DxAtlas not installed or working KAVRIK Manual.htm#map",
                                    platform::MessageIcon::Warning);
    EXPECT_EQ(text, QStringLiteral("DxAtlas not installed or working KAVRIK Manual.htm#map"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_FALSE(owned);
}

// One test, as the candidates all lie beside the one test program: in parallel they would meet.
TEST(FindLandFile, NextToTheProgramFirstThenInItsShareFolderThenTheSourceTree) {
    // The lookup order is beside the executable, then ../share/kavrik next to it, then the
    // source-tree path. Both copies are removed first, then added one at a time, and removed again
    // at the end.
    const QString source = QDir::cleanPath(QStringLiteral(KAVRIK_LAND_FILE));
    const QDir program(QCoreApplication::applicationDirPath());
    const QString beside = program.filePath(QStringLiteral("ne_110m_land.geojson"));
    const QString share = QDir::cleanPath(program.filePath(QStringLiteral("../share")));
    const QString installed = share + QStringLiteral("/kavrik/ne_110m_land.geojson");
    QFile::remove(beside);
    QDir(share).removeRecursively();
    // With neither copy present, the lookup falls back to the source-tree file.
    EXPECT_EQ(FindLandFile(), source);
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/kavrik")));
    ASSERT_TRUE(QFile::copy(source, installed));
    EXPECT_EQ(FindLandFile(), installed);
    ASSERT_TRUE(QFile::copy(source, beside));
    EXPECT_EQ(FindLandFile(), QDir::cleanPath(beside));
    QFile::remove(beside);
    QDir(share).removeRecursively();
}

}  // namespace
}  // namespace kavrik::map
