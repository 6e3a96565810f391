/*
 * Checks the plotter that mirrors the aircraft table onto an external map. A recording map logs
 * each call it receives as a line of text in a shared MapRecord, so tests compare whole call
 * sequences. On start, the plotter places and shows a map made by the factory. On each refresh
 * where a named aircraft changed, it sends every named aircraft as one layer, and on stop it hides
 * and releases the map. The fixture feeds the table position reports and ACARS identities on
 * station 5 and can make the factory fail. The free functions that turn coded angles into degrees
 * and table entries into plot points are tested on their own.
 */
#include "ui/map/atlas_plotter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/ports.h"
#include "recording_map.h"

namespace kavrik::map {
namespace {

using testing::MapRecord;
using testing::RecordingMap;

// Keeps the text of each message shown, so tests can count and compare warnings, and answers no to
// every yes/no question.
class RecordingMessageBox : public platform::MessageBoxes {
public:
    void Show(QWidget*, std::string_view, std::string_view text, platform::MessageIcon) override { warnings.emplace_back(text); }
    bool AskYesNo(QWidget*, std::string_view, std::string_view) override { return false; }
    std::vector<std::string> warnings;
};

// A table, a plotter over recording maps, and ways to put aircraft in.
class AtlasPlotterRules : public ::testing::Test {
protected:
    // The factory the plotter calls on each start. With mapAvailable false it returns an empty
    // handle, which the plotter treats as no map. Every map it makes shares record, so calls from
    // successive maps land in one log.
    MapPortFactory Factory() {
        return [this]() -> MapPortHandle {
            if (!mapAvailable) return {};
            return MapPortHandle(new RecordingMap(record));
        };
    }

    // A position report of an aircraft id on station 5.
    void Report(int aircraftId, const std::string& flightId, std::uint32_t longitude, std::uint32_t latitude) {
        protocol::LinkContext context;
        context.direction = 1;
        // Station 5 matches the first field Registration passes, so a report and a registration
        // with the same aircraft id meet in one table entry.
        context.groundStationId = 5;
        context.aircraftId = static_cast<std::uint8_t>(aircraftId);
        table.RecordFrequencyData(context, {flightId, true, longitude, latitude, 100});
    }
    void Registration(int aircraftId, const std::string& registration) {
        table.RecordAcarsIdentity({5, aircraftId, "", registration});
    }
    // Moving leaves record.calls valid but unspecified, so it is cleared to start the next batch
    // empty.
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls = std::move(record.calls);
        record.calls.clear();
        return calls;
    }

    protocol::NullWindowPort window;
    protocol::NullFeedPort feed;
    protocol::AircraftTable table{window, feed};
    RecordingMessageBox messages;
    MapRecord record;
    bool mapAvailable = true;
    // Declared last because members are built in declaration order. The plotter takes the table,
    // the factory (which reads mapAvailable and record) and the message box, and all of them must
    // exist first.
    AtlasPlotter plotter{table, Factory(), messages};
};

// The cases fit bit 19 (0x80000) as the sign, with the magnitude taken from the code, or from its
// complement when negative, scaled by 180/0x7FFFF. For example, 0x40000 gives 262144 × 180 /
// 524287 ≈ 90.00017, and 0xBFFFF complements to 0x40000, giving the negative of that.
TEST(AngleToDegrees, CodedAnglesAsSignedDegrees) {
    struct Case {
        std::uint32_t code;
        double degrees;
    };
    const Case cases[] = {
        {0x00000, 0.0},
        {0x80000, -180.0},
        {0x40000, 90.00017166},
        {0x7FFFF, 180.0},
        {0xFFFFF, -0.0},          // magnitude ~0x7FFFF & 0x7FFFF = 0
        {0xBFFFF, -90.00017166},  // magnitude ~0x3FFFF & 0x7FFFF = 0x40000
        {0x00001, 180.0 / 524287.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NEAR(AngleToDegrees(c.code), c.degrees, 1e-6);
    }
    // Narrowed to float, the two ends are exactly the map's edges.
    EXPECT_EQ(static_cast<float>(AngleToDegrees(0x80000)), -180.0f);
    EXPECT_EQ(static_cast<float>(AngleToDegrees(0x7FFFF)), 180.0f);
}

TEST_F(AtlasPlotterRules, StartPlacesAndShowsTheMapAndPlotSendsTheLayerInOrder) {
    ASSERT_TRUE(plotter.AtlasStart());
    EXPECT_TRUE(plotter.Linked());
    // Only Place and Show: with an empty table, starting sends no layer.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Place 50,50 500x350", "Show"}));

    Report(1, "BA0117", 0x40000, 0x20000);
    plotter.RefreshChangedAircraft();
    // One update wraps the layer: clear, add layer 0, set its label colour, font and point colour,
    // then send one point.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"BeginUpdate", "ClearLayers", "AddLayer", "LabelColour 0 0xFFFF00",
                                        "LabelFont 0 Arial upright", "PointColour 0 0x800000", "Points 0 1", "EndUpdate"}));
    ASSERT_EQ(record.lastPoints.size(), 1u);
    EXPECT_EQ(record.lastPoints[0].label, "BA0117");
    // Points carry degrees narrowed to float, not the raw codes.
    EXPECT_EQ(record.lastPoints[0].longitude, static_cast<float>(AngleToDegrees(0x40000)));
    EXPECT_EQ(record.lastPoints[0].latitude, static_cast<float>(AngleToDegrees(0x20000)));

    plotter.AtlasStop();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Hide", "Release"}));
    EXPECT_FALSE(plotter.Linked());
    // A second stop on an unlinked plotter makes no call at all.
    plotter.AtlasStop();
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(AtlasPlotterRules, UncheckedBoxClearsTheChangedFlagsAndCheckingItSendsTheWholeSet) {
    Report(1, "BA0117", 0x1000, 0x2000);
    Report(2, "UA0901", 0x3000, 0x4000);
    // Refreshing while unlinked makes no map, yet it still clears every changed flag.
    plotter.RefreshChangedAircraft();
    for (const protocol::AircraftEntry& e : table.Entries()) EXPECT_FALSE(e.positionChanged);
    EXPECT_EQ(record.made, 0);

    // Starting sends the whole named set even though no flag is set any more.
    ASSERT_TRUE(plotter.AtlasStart());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Place 50,50 500x350", "Show", "BeginUpdate", "ClearLayers", "AddLayer",
                                                     "LabelColour 0 0xFFFF00", "LabelFont 0 Arial upright",
                                                     "PointColour 0 0x800000", "Points 0 2", "EndUpdate"}))
        << "the aircraft reported while unlinked are sent at once";
    ASSERT_EQ(record.lastPoints.size(), 2u);
    EXPECT_EQ(record.lastPoints[1].label, "UA0901");
    plotter.RefreshChangedAircraft();
    EXPECT_TRUE(TakeCalls().empty()) << "nothing changed since";

    // A move of one code step counts as a change, and the layer is rebuilt with both points.
    Report(2, "UA0901", 0x3001, 0x4000);
    plotter.RefreshChangedAircraft();
    EXPECT_FALSE(TakeCalls().empty());
    EXPECT_EQ(record.lastPoints.size(), 2u) << "one change sends the whole set";
    plotter.RefreshChangedAircraft();
    EXPECT_TRUE(TakeCalls().empty()) << "nothing changed since";
}

TEST_F(AtlasPlotterRules, UnnamedAircraftAreLeftOutAndARegistrationLabelsWithoutAFlightId) {
    ASSERT_TRUE(plotter.AtlasStart());
    Report(1, "", 0x1000, 0x2000);  // neither flight id nor registration
    Report(2, "", 0x3000, 0x4000);
    Registration(2, "N123AB");  // registration only
    Report(3, "AF0066", 0x5000, 0x6000);
    Registration(3, "FGSQA");  // both: the flight id wins
    plotter.RefreshChangedAircraft();
    // Points follow table order, so aircraft 2 comes before 3. Aircraft 2 is labelled with its
    // registration and aircraft 3 with its flight id.
    ASSERT_EQ(record.lastPoints.size(), 2u);
    EXPECT_EQ(record.lastPoints[0].label, "N123AB");
    EXPECT_EQ(record.lastPoints[1].label, "AF0066");

    // Only the unnamed aircraft changed: the named ones are sent again, the unnamed one never.
    Report(1, "", 0x1001, 0x2000);
    plotter.RefreshChangedAircraft();
    ASSERT_EQ(record.lastPoints.size(), 2u);
    for (const MapPoint& p : record.lastPoints) EXPECT_FALSE(p.label.empty());
}

// Builds a table entry with these five fields set and every other field as default-constructed.
protocol::AircraftEntry Entry(bool inUse, std::string flightId, std::string registration, std::uint32_t longitude,
                              std::uint32_t latitude) {
    protocol::AircraftEntry e;
    e.inUse = inUse;
    e.flightId = std::move(flightId);
    e.registration = std::move(registration);
    e.longitude = longitude;
    e.latitude = latitude;
    return e;
}

TEST(BuildPlotEntries, TableOrderWithCodesAsTheyAre) {
    std::array<protocol::AircraftEntry, protocol::kAircraftEntries> entries{};
    entries[3] = Entry(true, "DL0001", "", 0x80000, 0x7FFFF);
    entries[7] = Entry(true, "", "GBNLA", 0, 0);  // no position reported: codes 0
    // Not in use, so it is left out despite having a name and a position.
    entries[9] = Entry(false, "QF0002", "", 0x1000, 0x1000);
    entries[1] = Entry(true, "AA0010", "", 0x12345, 0xABCDE);
    // The result keeps table index order (1, 3, 7) rather than the order the entries were set, and
    // it carries the codes unchanged.
    const std::vector<PlotEntry> plot = BuildPlotEntries(entries);
    ASSERT_EQ(plot.size(), 3u);
    EXPECT_EQ(plot[0].label, "AA0010");
    EXPECT_EQ(plot[0].longitude, 0x12345u);
    EXPECT_EQ(plot[0].latitude, 0xABCDEu);
    EXPECT_EQ(plot[1].label, "DL0001");
    EXPECT_EQ(plot[2].label, "GBNLA");
    EXPECT_EQ(plot[2].longitude, 0u);

    const std::vector<MapPoint> points = BuildPointData(plot.data(), static_cast<int>(plot.size()));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].longitude, -180.0f);
    EXPECT_EQ(points[1].latitude, 180.0f) << "codes are sent as they are, even out of range";
    EXPECT_EQ(points[2].longitude, 0.0f);
    // A null array or a negative count gives no points.
    EXPECT_TRUE(BuildPointData(nullptr, 5).empty());
    EXPECT_TRUE(BuildPointData(plot.data(), -1).empty());
}

TEST_F(AtlasPlotterRules, NoMapShowsTheWarningOnceAndTheBoxStaysChecked) {
    mapAvailable = false;
    // AtlasStart returns false when the factory gives no map. The warning text ends with the
    // address constant.
    EXPECT_FALSE(plotter.AtlasStart());
    ASSERT_EQ(messages.warnings.size(), 1u);
    EXPECT_EQ(messages.warnings[0], "DxAtlas not installed or working " + std::string(kMapVendorAddress));
    EXPECT_FALSE(plotter.Linked());

    Report(1, "BA0117", 0x1000, 0x2000);
    plotter.RefreshChangedAircraft();
    plotter.AtlasStop();  // unchecking then does nothing
    // With no map linked, refresh and stop make no map call and show no further warning.
    EXPECT_TRUE(record.calls.empty());
    EXPECT_EQ(messages.warnings.size(), 1u);
}

TEST_F(AtlasPlotterRules, ClosingTheMapDropsTheLinkAndReopeningShowsTheCurrentAircraft) {
    int unchecked = 0;
    // onMapClosedByUser is called when the map reports that its window was closed.
    plotter.onMapClosedByUser = [&] { ++unchecked; };
    ASSERT_TRUE(plotter.AtlasStart());
    Report(1, "BA0117", 0x1000, 0x2000);
    plotter.RefreshChangedAircraft();
    TakeCalls();

    ASSERT_TRUE(record.closed);
    // closed is the callback the plotter left on the recording map, and calling it acts as the
    // user closing the window.
    record.closed();
    EXPECT_EQ(unchecked, 1);
    EXPECT_FALSE(plotter.Linked());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Release"})) << "a closed window is not asked to hide";

    Report(1, "BA0117", 0x1001, 0x2000);
    // This refresh runs while unlinked and so clears the flag for the move to 0x1001. The restart
    // below still sends that position, because a start sends the current set and not only the
    // changed aircraft.
    plotter.RefreshChangedAircraft();
    plotter.AtlasStop();  // the box being unchecked after the close
    EXPECT_TRUE(TakeCalls().empty());

    // Checking the box again: a new map with the aircraft at once, and again when anything changes.
    ASSERT_TRUE(plotter.AtlasStart());
    // Each start asks the factory for a new map, so two maps have been made in all.
    EXPECT_EQ(record.made, 2);
    ASSERT_EQ(record.lastPoints.size(), 1u);
    EXPECT_EQ(record.lastPoints[0].longitude, static_cast<float>(AngleToDegrees(0x1001)));
    Report(2, "UA0901", 0x3000, 0x4000);
    plotter.RefreshChangedAircraft();
    ASSERT_EQ(record.lastPoints.size(), 2u);
    EXPECT_EQ(record.lastPoints[0].label, "BA0117");
    EXPECT_EQ(record.lastPoints[0].longitude, static_cast<float>(AngleToDegrees(0x1001)));
}

TEST_F(AtlasPlotterRules, StartingTwiceLetsGoOfTheFirstMap) {
    ASSERT_TRUE(plotter.AtlasStart());
    // A second start while linked hides and releases the first map before placing and showing a
    // new one.
    ASSERT_TRUE(plotter.AtlasStart());
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"Place 50,50 500x350", "Show", "Hide", "Release", "Place 50,50 500x350", "Show"}));
    EXPECT_EQ(record.made, 2);
}

}  // namespace
}  // namespace kavrik::map
