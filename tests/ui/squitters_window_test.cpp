/*
 * Checks the squitters window against a real off-air recording and against records built by hand.
 * A fixture replays the recorded blocks through the exact receiver, whose events reach the decoder
 * and a recording window port through a fan-out, and hands the single squitter posted there to
 * SquittersWindow. The tests compare each pane's text, both as PaneText returns it and as the Qt
 * child found by its object name shows it, with expected strings made of CRLF-ended lines. Further
 * tests cover the smart-display check box, which carries slots 1 and 2 over from the previous
 * update, station entries kept across updates, the start-up captions, byte-per-character station
 * names and a layout in dialog units.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "modem/exact_receiver.h"
#include "platform/dialog/dialog_units.h"
#include "protocol/decoder.h"
#include "recording_ports.h"
#include "ui/program/fan_out.h"
#include "ui/squitters/squitters_window.h"
#include "wav_blocks.h"

namespace kavrik::ui {
namespace {

using protocol::SquitterRecord;

// Every line gets a CRLF after it, the last one included. So an empty vector gives "", and {""}
// gives "\r\n", which is why the expected texts that start with "" begin with a bare line break.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The off-air squitter of station 3 (REYKJAVIK), decoded by the receiver and the decoder.
class OffAirSquitter : public testing::Test {
protected:
    // The test is skipped when the recording file is absent. Otherwise every block is replayed,
    // and the test stops here unless exactly one record was posted and that record is valid.
    void SetUp() override {
        const std::string path = modem::testing::OffAirSquitterPath();
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "off-air recording not found at " << path;
        // The receiver is built only now, after all members exist. It is given events, and through
        // events it reaches the decoder and the recording port.
        receiver = std::make_unique<modem::ExactReceiver>(events);
        for (const auto& block : modem::testing::ReadBlocks(path)) receiver->ProcessBlock(block);
        ASSERT_EQ(port.posted.size(), 1u) << "the recording's squitter was not decoded";
        squitter = port.posted[0];
        ASSERT_EQ(squitter.valid, 1);
    }

    // Members are initialised in declaration order. The ports must therefore come before the
    // decoder, and the decoder before events, because each holds references to the ones above it.
    protocol::test::RecordingWindow port;
    protocol::NullLogPort log;
    protocol::NullFeedPort feed;
    protocol::Decoder decoder{port, log, feed};
    program::FanOut events{decoder, port, log, feed};
    std::unique_ptr<modem::ExactReceiver> receiver;
    SquitterRecord squitter;
};

// The leading blank line and the blank lines between the N-3, N-2 and N-1 groups are part of the
// pane text. Lines with a nonzero ID end in "ACK(1)", and lines with ID 00 end in two spaces.
const std::string kAcknowledgements = Lines({
    "",
    " ACK S11(N-3) ID 00  ",
    " ACK S12(N-3) ID 00  ",
    "",
    " ACK S01(N-2) ID 6E  ACK(1)",
    " ACK S02(N-2) ID 00  ",
    " ACK S03(N-2) ID 00  ",
    " ACK S04(N-2) ID 00  ",
    " ACK S05(N-2) ID 00  ",
    " ACK S06(N-2) ID 00  ",
    " ACK S07(N-2) ID 70  ACK(1)",
    " ACK S08(N-2) ID 00  ",
    " ACK S09(N-2) ID 00  ",
    " ACK S10(N-2) ID 00  ",
    " ACK S11(N-2) ID 00  ",
    " ACK S12(N-2) ID 00  ",
    "",
    " ACK S01(N-1) ID 00  ",
    " ACK S02(N-1) ID 00  ",
    " ACK S03(N-1) ID 71  ACK(1)",
    " ACK S04(N-1) ID 00  ",
    " ACK S05(N-1) ID 00  ",
    " ACK S06(N-1) ID 00  ",
    " ACK S07(N-1) ID 00  ",
    " ACK S08(N-1) ID 00  ",
    " ACK S09(N-1) ID 00  ",
    " ACK S10(N-1) ID 00  ",
});

// Slots 3 to 12 of frame N+0 are the same in every expected assignments text. Only the lines for
// slots 1 and 2 change with the smart display.
const std::vector<std::string> kThisFrame = {
    " ASN S03 (N+0) Random Access", " ASN S04 (N+0) AIR ID 68 ",    " ASN S05 (N+0) AIR ID 6B ",
    " ASN S06 (N+0) Random Access", " ASN S07 (N+0) Random Access", " ASN S08 (N+0) Random Access",
    " ASN S09 (N+0) Random Access", " ASN S10 (N+0) Random Access", " ASN S11 (N+0) Random Access",
    " ASN S12 (N+0) Random Access",
};

// The result is a blank line, then head, then this frame's slots, then tail. For example, an empty
// head with the tail {"", S01 (N+1), S02 (N+1)} gives the plain layout, while a two-line head of
// S01/S02 (N+0) with no tail gives the smart layout.
std::string Assignments(std::vector<std::string> head, const std::vector<std::string>& tail) {
    std::vector<std::string> lines = {""};
    lines.insert(lines.end(), head.begin(), head.end());
    lines.insert(lines.end(), kThisFrame.begin(), kThisFrame.end());
    lines.insert(lines.end(), tail.begin(), tail.end());
    return Lines(lines);
}

// 734 * 32 + 7 * 32 div 13 = 23505 s.
const std::string kSummary = " 06:31:45 UTC REYKJAVIK - ICELAND  DB = 26  SV = 0  GS UP LIGHT  OFFSET 7";

// No system table of version 26 is stored, so frequencies show as their numbers.
const std::string kStations = Lines({
    "REYKJAVIK - ICELAND UTC",
    "       4       5       6",
    "",
    "BARROW - ALASKA UTC",
    "       5       8",
    "",
    "SANTA CRUZ - BOLIVIA UTC",
    "       6       8",
    "",
});

// The widgets hold LF where the pane texts hold CRLF, so the expected strings are converted before
// they are compared with on-screen text.
QString Shown(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Smart display starts unchecked, so a single update fills all four panes with the plain layout.
TEST_F(OffAirSquitter, PanesHoldTheSquittersTexts) {
    SquittersWindow window(decoder);
    window.show();
    window.UpdateSquittersWindow(squitter);

    EXPECT_EQ(window.PaneText(SquittersWindow::kAcknowledgements), kAcknowledgements);
    // Without smart display, slots 1 and 2 are listed after the other slots as N+1 entries,
    // following a blank line.
    EXPECT_EQ(window.PaneText(SquittersWindow::kAssignments),
              Assignments({}, {"", " ASN S01 (N+1) Random Access", " ASN S02 (N+1) Random Access"}));
    EXPECT_EQ(window.PaneText(SquittersWindow::kGroundStationStatus), kSummary);
    EXPECT_EQ(window.PaneText(SquittersWindow::kStations), kStations);

    // What the panes show on the screen is the same text.
    EXPECT_EQ(window.findChild<QLabel*>("1026")->text(), Shown(kAcknowledgements));
    EXPECT_EQ(window.findChild<QLabel*>("1028")->text(), Shown(kSummary));
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("1030")->toPlainText(), Shown(kStations));
}

// The first update has no earlier squitter to borrow from, so slots 1 and 2 read "Uplink or not
// assigned". The second update takes them from the first record and shows "Random Access".
TEST_F(OffAirSquitter, SmartDisplayTakesSlotsOneAndTwoFromThePreviousSquitter) {
    SquittersWindow window(decoder);
    window.show();
    auto* smart = window.findChild<QCheckBox*>("1040");
    ASSERT_NE(smart, nullptr);
    EXPECT_FALSE(smart->isChecked());
    // The box is clicked rather than set through setChecked, so the window's state is changed the
    // way a user would change it.
    QTest::mouseClick(smart, Qt::LeftButton);
    ASSERT_TRUE(window.SmartDisplay());

    window.UpdateSquittersWindow(squitter);
    EXPECT_EQ(window.PaneText(SquittersWindow::kAssignments),
              Assignments({" ASN S01 (N+0) Uplink or not assigned", " ASN S02 (N+0) Uplink or not assigned"}, {}));
    window.UpdateSquittersWindow(squitter);
    EXPECT_EQ(window.PaneText(SquittersWindow::kAssignments),
              Assignments({" ASN S01 (N+0) Random Access", " ASN S02 (N+0) Random Access"}, {}));
    // The label found by this name shows the same smart-layout text, with LF line ends.
    EXPECT_EQ(window.findChild<QLabel*>("1027")->text(),
              Shown(Assignments({" ASN S01 (N+0) Random Access", " ASN S02 (N+0) Random Access"}, {})));
}

// Station 3's own frequencies become mask 1u, which shows as "1". Station 7, with mask 3u, shows
// as "1 2", and with its second field 0 it has no "UTC" after its name. Station 120 does not
// appear. Barrow and Santa Cruz remain from the first update even though the second record omits
// them.
TEST_F(OffAirSquitter, StationSeenOnceKeepsItsStatusEntry) {
    SquittersWindow window(decoder);
    window.UpdateSquittersWindow(squitter);

    // Station 3 again, now reporting stations 7 and 120 (never listed), unlocked, other frequencies.
    SquitterRecord next = squitter;
    next.stations[0].frequencies = 1u;
    next.stations[1] = {7, 0, 3u};
    next.stations[2] = {120, 1, 1u};
    window.UpdateSquittersWindow(next);
    EXPECT_EQ(window.PaneText(SquittersWindow::kStations), Lines({
                                                               "REYKJAVIK - ICELAND UTC",
                                                               "       1",
                                                               "",
                                                               "SHANNON - IRELAND ",
                                                               "       1       2",
                                                               "",
                                                               "BARROW - ALASKA UTC",
                                                               "       5       8",
                                                               "",
                                                               "SANTA CRUZ - BOLIVIA UTC",
                                                               "       6       8",
                                                               "",
                                                           }));
}

// This test needs no recording: it checks the state right after construction, with every
// stationStatus id still 0 and an empty stations pane.
TEST(SquittersWindow, StartsWithItsCaptionsAndIgnoresEscapeAndClose) {
    protocol::NullWindowPort port;
    protocol::NullLogPort log;
    protocol::NullFeedPort feed;
    protocol::Decoder decoder(port, log, feed);
    SquittersWindow window(decoder);
    EXPECT_EQ(window.windowTitle(), "Squitters");
    EXPECT_EQ(window.PaneText(1026), " Acknowledgements");
    EXPECT_EQ(window.PaneText(1027), " Assignments");
    EXPECT_EQ(window.PaneText(1028), " Ground Station Status");
    EXPECT_EQ(window.PaneText(1030), "");
    EXPECT_EQ(window.findChild<QCheckBox*>("1040")->text(), "Smart Display");
    for (const auto& s : window.State().stationStatus) EXPECT_EQ(s.id, 0);

    window.show();
    // The key click is sent only after the window is exposed, so Escape reaches a window that is
    // actually shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    // Neither Escape nor close() hides the window; only an explicit hide() does.
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_TRUE(window.isVisible());
    window.hide();  // the owner's "Squitters" box
    EXPECT_FALSE(window.isVisible());
}

// The station names are bytes as the configuration file holds them; the panes show each byte as
// one character, as the main window shows the same names, and a name whose bytes are no valid
// UTF-8 loses nothing.
TEST(SquittersWindow, StationNamesShowEachByteAsOneCharacter) {
    // The process id in the folder name keeps test runs that happen at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kavrik-squitters-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "configs");
    {
        std::ofstream names(folder / "configs" / "kavrik.txt", std::ios::binary);
        // Binary mode writes the CRLF exactly as given. The byte 0xDC on its own is not valid
        // UTF-8.
        names << "UNKNOWN\r\nZ\xDCRICH\r\n";
    }
    protocol::NullWindowPort port;
    protocol::NullLogPort log;
    protocol::NullFeedPort feed;
    protocol::Decoder decoder(port, log, feed);
    decoder.LoadStationData(folder / "configs");
    // The folder is deleted before the window exists, so any name the window shows must come from
    // what the decoder loaded.
    std::filesystem::remove_all(folder);

    SquittersWindow window(decoder);
    SquitterRecord record;
    record.valid = 1;
    // The test expects id 1 to name the second line of the file, the one after UNKNOWN.
    record.groundStationId = 1;
    record.stations[0] = {1, 1, 1u};
    window.UpdateSquittersWindow(record);

    EXPECT_NE(window.PaneText(SquittersWindow::kGroundStationStatus).find("Z\xDCRICH"), std::string::npos);
    const QString zurich = QStringLiteral("Z\u00DCRICH");
    EXPECT_TRUE(window.findChild<QLabel*>("1028")->text().contains(zurich))
        << window.findChild<QLabel*>("1028")->text().toStdString();
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>("1030")->toPlainText().startsWith(zurich))
        << window.findChild<QPlainTextEdit*>("1030")->toPlainText().toStdString();
}

TEST(SquittersWindow, LaidOutInDialogUnitsOfItsFont) {
    protocol::NullWindowPort port;
    protocol::NullLogPort log;
    protocol::NullFeedPort feed;
    protocol::Decoder decoder(port, log, feed);
    SquittersWindow window(decoder);
    // Char sizes are measured from the window's own font, with kWholePixelUnits.
    const platform::DialogUnits units(window.font(), platform::kWholePixelUnits);
    EXPECT_EQ(window.font().family(), "Liberation Sans");
    EXPECT_GE(units.CharWidth(), 4);
    EXPECT_GE(units.CharHeight(), 10);
    // Every pane lies inside the window and no two panes overlap.
    std::vector<QWidget*> panes;
    for (const char* id : {"1026", "1027", "1028", "1030", "1040"}) {
        auto* pane = window.findChild<QWidget*>(id);
        ASSERT_NE(pane, nullptr) << id;
        EXPECT_TRUE(window.rect().contains(pane->geometry())) << id;
        // Each pane is checked against every pane added before it, so all pairs are covered once.
        for (QWidget* other : panes) EXPECT_FALSE(pane->geometry().intersects(other->geometry())) << id;
        panes.push_back(pane);
    }
}

TEST(DialogUnits, EightPointsAreElevenPixelsAndGiveSixByThirteenUnits) {
    // Points times dpi over 72, rounded to the nearest pixel: 8 × 96 / 72 = 10.67 gives 11, 8 ×
    // 120 / 72 = 13.33 gives 13, and 9 × 96 / 72 = 12.
    const struct { int points, dpi, pixels; } sizes[] = {{8, 96, 11}, {8, 72, 8}, {8, 120, 13}, {8, 144, 16}, {9, 96, 12}};
    for (const auto& s : sizes) EXPECT_EQ(platform::PointsToPixels(s.points, s.dpi), s.pixels) << s.points << " at " << s.dpi;

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    const platform::DialogUnits units(font, platform::kWholePixelUnits);
    EXPECT_EQ(units.CharWidth(), 6);
    EXPECT_EQ(units.CharHeight(), 13);
    // The waterfall control, 423 x 48 units: room for the slot numbers under the 64 rows.
    EXPECT_EQ(units.Rect({7, 1, 423, 48}), QRect(10, 1, 634, 78));
}

}  // namespace
}  // namespace kavrik::ui
