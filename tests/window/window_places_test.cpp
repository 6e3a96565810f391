// Where the Squitters window and the map open on a 1280 x 1024 screen (this program's screen),
// and what the window program remembers from one run to the next.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "decoder_window_layout.h"
#include "fake_audio_device.h"
#include "spin_arrows.h"
#include "ui/map/map_window.h"
#include "ui/spectrum/spectrum_view.h"
#include "ui/squitters/squitters_window.h"
#include "window_places.h"
#include "window_program.h"
#include "window_settings.h"
#include "window_test_support.h"

namespace kavrik::window {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedBoxes;

// Each case gives the main window, the screen x where its controls start, the companion's size and
// the rectangles of other companions, and expects the companion's top-left corner and, when
// needed, the main window's new place.
TEST(CompanionPlaces, BesideWhereThereIsRoomElseOverTheTextNeverOverTheControls) {
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* name;
        QRect main;
        int controlsLeft;
        QSize companion;
        QPoint expected;
        std::optional<QPoint> mainMoved;
        std::vector<QRect> others = {};
    };
    // Beside the main window means an 8-pixel gap: 0 + 680 + 8 gives x 688 on the right, and 700 -
    // 8 - 500 gives x 192 on the left.
    for (const Case& c : std::vector<Case>{
             {"room on the right", {0, 0, 680, 460}, 495, {500, 250}, {688, 0}, std::nullopt},
             {"room on the left only", {700, 100, 560, 460}, 1195, {500, 250}, {192, 100}, std::nullopt},
             {"over the text at the left edge", {300, 50, 680, 460}, 795, {500, 250}, {0, 50}, std::nullopt},
             {"the main window moves right", {0, 0, 680, 460}, 495, {600, 420}, {0, 0}, QPoint(113, 0)},
             {"moved as far as the screen allows", {0, 0, 680, 460}, 495, {1100, 420}, {0, 0}, QPoint(600, 0)},
             {"kept inside the screen's height", {0, 800, 680, 460}, 495, {500, 250}, {688, 774}, std::nullopt},
             {"below another one", {300, 50, 680, 460}, 795, {500, 250}, {0, 478}, std::nullopt, {{0, 50, 600, 420}}},
             {"over another one where below has no room",
              {300, 50, 680, 460},
              795,
              {500, 250},
              {0, 50},
              std::nullopt,
              {{0, 0, 600, 1000}}},
         }) {
        SCOPED_TRACE(c.name);
        // When the companion would cover the controls, the main window moves right until its
        // controls start 8 pixels past it: 600 + 8 - 495 gives 113, but no further than 1280 - 680
        // = 600. The companion is also kept on screen, so 1024 - 250 gives y 774, and below
        // another companion means 50 + 420 + 8 = 478.
        const CompanionPlace place = PlaceCompanion(c.main, c.controlsLeft, c.companion, screen, c.others);
        EXPECT_EQ(place.companion, c.expected);
        EXPECT_EQ(place.mainMoved, c.mainMoved);
    }
}

// The screen column from which the main window's controls stand, and the rectangle they fill.
QRect ControlsOf(const DecoderWindow& window) {
    QRect controls;
    for (const ControlSpec& c : DecoderWindowControls()) {
        // Entries whose template x is below 330 are left out; the others are united in global
        // coordinates, and an entry with id 0 adds nothing.
        if (c.x < 330) continue;
        const QWidget* w = c.id != 0 ? window.Control<QWidget>(c.id) : nullptr;
        if (w != nullptr) controls |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    return controls;
}

class WindowPlaces : public ::testing::Test {
protected:
    // Each test gets its own working folder with a configs subfolder, removed again when the test
    // ends.
    WindowPlaces() { fs::create_directories(workdir / "configs"); }
    ~WindowPlaces() override { fs::remove_all(workdir); }

    std::unique_ptr<WindowProgram> Run() {
        program::ProgramOptions options;
        options.workdir = workdir;
        // The program runs on a fake audio device, and its end-program callback does nothing.
        auto program = std::make_unique<WindowProgram>(options, boxes, std::make_unique<modem::testing::FakeAudioDevice>());
        program->SetEndProgram([] {});
        program->Start();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->Window()));
        return program;
    }

    fs::path workdir = fs::temp_directory_path() / ("kavrik-places-" + std::to_string(::getpid()));
    ScriptedBoxes boxes;
};

TEST_F(WindowPlaces, TheSquittersWindowAndTheMapKeepOffTheControls) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected places assume a 1280 by 1024 screen, so any other screen stops the test here.
    ASSERT_EQ(screen.size(), QSize(1280, 1024));
    // The main window at the screen's top left, in the middle, and at its right edge.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    for (const int left : {0, 300, 1280 - 700}) {
        SCOPED_TRACE(left);
        // Pointing XDG_CONFIG_HOME at a new folder for each position keeps saved places from
        // carrying over between runs.
        qputenv("XDG_CONFIG_HOME", QStringLiteral("%1/%2").arg(configHome).arg(left).toLocal8Bit());  // a first run each
        const auto program = Run();
        DecoderWindow& window = program->Window();
        // Lefts of 0, 300 and 580 put the main window at the left, in the middle and near the
        // right edge.
        window.move(left, 40);
        testing::Settle();

        QTest::mouseClick(window.Control<QCheckBox>(id::kSquitters), Qt::LeftButton);
        ui::SquittersWindow* squitters = window.Squitters();
        ASSERT_TRUE(squitters->isVisible());
        EXPECT_FALSE(squitters->frameGeometry().intersects(ControlsOf(window)));
        EXPECT_TRUE(screen.contains(squitters->frameGeometry())) << "all of it on the screen";
        EXPECT_TRUE(screen.contains(window.frameGeometry()));

        QTest::mouseClick(window.Control<QCheckBox>(id::kDxAtlas), Qt::LeftButton);
        ui::MapWindow* map = program->Maps().Current();
        ASSERT_NE(map, nullptr);
        EXPECT_FALSE(map->frameGeometry().intersects(ControlsOf(window)));
        EXPECT_FALSE(map->frameGeometry().intersects(squitters->frameGeometry())) << "there is room below it";
        EXPECT_TRUE(screen.contains(map->frameGeometry()));
        // The whole world fills the map at its first size, and it has kavrik's icon.
        EXPECT_EQ(map->size(), QSize(500, 250));
        EXPECT_GE(map->minimumWidth(), 320);
        EXPECT_FALSE(map->windowIcon().isNull());
    }
}

TEST_F(WindowPlaces, ASecondStartRestoresTheBoxesTheGainAndThePlaces) {
    const QString file = WindowSettings::UserFile();
    EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/kavrik/")) << file.toStdString();
    // These boxes are checked in the first run, and they must be the only ones checked in the
    // second.
    const std::vector<int> checked = {id::kSpdu, id::kHex, id::kVerb, id::kSquitters, id::kSpectrum, id::kDxAtlas};
    QPoint squittersAt;
    {
        // The first program lives only in this block, and the settings file must exist once it has
        // been destroyed.
        const auto program = Run();
        DecoderWindow& window = program->Window();
        for (QCheckBox* box : window.findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(box->isChecked()) << "a first run starts with every box unchecked";
        for (const int controlId : checked) QTest::mouseClick(window.Control<QCheckBox>(controlId), Qt::LeftButton);
        QTest::mouseClick(window.Control<SpinArrows>(id::kGain)->DownButton(), Qt::LeftButton);  // 4 to 3
        window.move(20, 30);
        // The squitters window is moved 15, 25 from where it opened, and that moved place must
        // come back.
        squittersAt = window.Squitters()->pos() + QPoint(15, 25);
        window.Squitters()->move(squittersAt);  // as the user drags it
        testing::Settle();
    }
    EXPECT_TRUE(QFile::exists(file));

    const auto program = Run();
    DecoderWindow& window = program->Window();
    for (QCheckBox* box : window.findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        // Each check box's object name holds its control id.
        const int controlId = box->objectName().toInt();
        const bool expected = std::find(checked.begin(), checked.end(), controlId) != checked.end();
        EXPECT_EQ(box->isChecked(), expected) << controlId;
    }
    const protocol::DisplayOptions& options = program->Program().Decoder().Options();
    EXPECT_TRUE(options.spdu && options.hex && options.verb);
    EXPECT_FALSE(options.mpdu || options.logToDisk);
    EXPECT_EQ(window.SpectrumGain(), 3.0f);
    // The spectrum box was checked, so the second run starts with the spectrum on.
    EXPECT_TRUE(window.Spectrum()->SpectrumOn());
    EXPECT_EQ(window.pos(), QPoint(20, 30));
    ASSERT_TRUE(window.Squitters()->isVisible());
    EXPECT_EQ(window.Squitters()->pos(), squittersAt);
    EXPECT_TRUE(program->Atlas().Linked()) << "the map opens again";
}

}  // namespace
}  // namespace kavrik::window
