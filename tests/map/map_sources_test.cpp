/*
 * Tests the helpers that turn decoder tables into map content. StationMarksOf makes a mark for
 * each station record with a position and flags the heard one. AircraftDetailsOf finds the details
 * line of the in-use aircraft found at a map point's position.
 */
#include "ui/map/map_sources.h"

#include <gtest/gtest.h>

#include "ui/map/atlas_plotter.h"

namespace kavrik::map {
namespace {

// Takes the angle words unsigned so tests can write them with the 0x80000 bit set, then stores
// them in the record's signed fields.
protocol::StationRecord Station(int id, std::uint32_t longitude, std::uint32_t latitude) {
    protocol::StationRecord r;
    r.id = id;
    r.longitude = static_cast<std::int32_t>(longitude);
    r.latitude = static_cast<std::int32_t>(latitude);
    return r;
}

TEST(StationMarksOf, RecordsWithAPositionNamedAndTheHeardOneMarked) {
    protocol::SystemTable table;
    table.recordCount = 3;
    // This word has the 0x80000 bit set, and the test expects it to convert to a negative
    // longitude.
    table.records[0] = Station(1, 0x80000 | (~0x2A000u & 0x7FFFF), 0x1A000);
    table.records[1] = Station(2, 0, 0);  // no position
    table.records[2] = Station(200, 0x1000, 0x2000);
    table.records[3] = Station(3, 0x1000, 0x2000);  // beyond the count
    protocol::StationNameTable names = protocol::DefaultStationNames();
    names[1] = "ONE";

    // Heard id 200 marks only that station; the order of the marks follows the records.
    const std::vector<StationMark> marks = StationMarksOf(table, names, 200);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].id, 1);
    EXPECT_EQ(marks[0].name, "ONE");
    EXPECT_FLOAT_EQ(marks[0].longitude, static_cast<float>(AngleToDegrees(0x80000 | (~0x2A000u & 0x7FFFF))));
    EXPECT_LT(marks[0].longitude, 0.0f);
    EXPECT_FALSE(marks[0].heard);
    EXPECT_EQ(marks[1].id, 200);
    // Station 200 has no name set here, so it takes whatever StationNameOf gives from the default
    // table.
    EXPECT_EQ(marks[1].name, protocol::StationNameOf(names, 200));
    EXPECT_TRUE(marks[1].heard);

    table.recordCount = 100000;  // untrusted count from a file
    // The count is held to the table's capacity. Records 0, 2 and 3 have positions and the rest
    // sit at 0,0, which gives three marks; heard id -1 matches none.
    EXPECT_EQ(StationMarksOf(table, names, -1).size(), 3u);
}

TEST(AircraftDetailsOf, TheDetailsLineOfTheAircraftAtThatPoint) {
    std::array<protocol::AircraftEntry, protocol::kAircraftEntries> entries{};
    entries[0].inUse = true;
    entries[0].flightId = "BA0117";
    entries[0].icaoAddress = 0x400A1B;
    entries[0].longitude = 0x80000 | 0x55555;
    entries[0].latitude = 0x24924;
    entries[0].time = 21600;
    entries[0].aircraftId = 0x2C;
    entries[1].inUse = true;
    entries[1].registration = "N123AB";
    entries[1].longitude = 0x1000;
    entries[1].latitude = 0x2000;
    // Builds the point as the plotter would: degrees as floats, labelled with the flight id, or
    // with the registration when the flight id is empty.
    const auto at = [&](const protocol::AircraftEntry& e) {
        return MapPoint{static_cast<float>(AngleToDegrees(e.longitude)), static_cast<float>(AngleToDegrees(e.latitude)),
                        e.flightId.empty() ? e.registration : e.flightId};
    };
    EXPECT_EQ(AircraftDetailsOf(entries, at(entries[0])), protocol::FormatAircraftDetails(entries[0]));
    EXPECT_EQ(AircraftDetailsOf(entries, at(entries[0])).substr(0, 25), " UTC 12:00:00  FLT BA0117");
    EXPECT_EQ(AircraftDetailsOf(entries, at(entries[1])), protocol::FormatAircraftDetails(entries[1]));

    MapPoint moved = at(entries[0]);
    moved.latitude += 1.0f;
    // The match is by position, so a one-degree shift finds no aircraft and gives an empty line.
    EXPECT_EQ(AircraftDetailsOf(entries, moved), "") << "the aircraft has moved on since";
    entries[1].inUse = false;
    EXPECT_EQ(AircraftDetailsOf(entries, at(entries[1])), "");
}

}  // namespace
}  // namespace kavrik::map
