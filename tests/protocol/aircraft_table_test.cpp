// The aircraft table: keys, labels, log-on pairing, ageing, full table, list rebuilds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/aircraft_table.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using test::RecordingFeed;
using test::RecordingWindow;

// Members are built in declaration order, so the window and feed that the table keeps references
// to exist before the table does.
struct TableFixture {
    RecordingWindow window;
    RecordingFeed feed;
    AircraftTable table{window, feed};

    // The position and time are fixed: longitude 100000 prints as 34 19 56 E, latitude 0x80000|5
    // as 179 59 53 S, and 43199 two-second units as 23:59:58.
    void Report(int station, int aid, const std::string& flight) {
        LinkContext context;
        context.direction = 1;
        context.groundStationId = static_cast<std::uint8_t>(station);
        context.aircraftId = static_cast<std::uint8_t>(aid);
        table.RecordPerformance(context, {flight, 100000, 0x80000 | 5, 43199});
    }
};

// The station goes in the high byte and the aid in the low byte, so 5 and 0x2A give 0x052A. Aids 0
// and 255 have no key (-1), and 0x12A keeps only its low byte.
TEST(AircraftTable, LogonKeys) {
    EXPECT_EQ(LogonKey(5, 0x2A), 0x052A);
    EXPECT_EQ(LogonKey(5, 0), -1);
    EXPECT_EQ(LogonKey(5, 255), -1);
    EXPECT_EQ(LogonKey(127, 0x12A), 0x7F2A);
}

// The confirm parks the address under station 5 and aid 0x2A. The matching report then moves it,
// with the key, into the entry and frees the pending slot.
TEST(AircraftTable, LogonConfirmThenPerformanceReportPairsTheIcaoAddress) {
    TableFixture f;
    f.table.RecordLogonConfirm({0, 5, 0x2A, 0xA1F3C});
    f.Report(5, 0x2A, "AFR123");
    const auto entries = f.table.Entries();
    EXPECT_EQ(entries[0].icaoAddress, 0xA1F3Cu);
    EXPECT_EQ(entries[0].logonKey, 0x052A);
    EXPECT_FALSE(f.table.Pending()[0].inUse);
    ASSERT_EQ(f.feed.published.size(), 1u);
    EXPECT_EQ(f.feed.published[0].flightId, "AFR123");
    EXPECT_TRUE(f.feed.published[0].positionChanged);
}

// A known flight id wins over the aid: entry 0 moves to aid 0x30 instead of a second entry being
// filled.
TEST(AircraftTable, ReportWithAKnownFlightIdUpdatesThatEntryUnderAnotherAid) {
    TableFixture f;
    f.Report(5, 0x2A, "AFR123");
    f.Report(5, 0x30, "AFR123");
    const auto entries = f.table.Entries();
    EXPECT_FALSE(entries[1].inUse);
    EXPECT_EQ(entries[0].aircraftId, 0x30);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"AFR123"});
}

// Without a flight id, aid 0 reads BRD, 255 reads LOGON and any other aid reads its hex value.
// Only LOGON has a short label.
TEST(AircraftTable, Labels) {
    TableFixture f;
    struct Case {
        int aid;
        std::string label, shortLabel;
    };
    const Case before[] = {{0, "BRD", ""}, {255, "LOGON", "LOGON"}, {0x2A, "2A", ""}};
    for (const Case& c : before) {
        EXPECT_EQ(f.table.AircraftLabel(c.aid), c.label);
        EXPECT_EQ(f.table.AircraftShortLabel(c.aid), c.shortLabel);
    }
    f.Report(5, 0x2A, "AFR123");
    EXPECT_EQ(f.table.AircraftLabel(0x2A), "AFR123");
    EXPECT_EQ(f.table.AircraftShortLabel(0x2A), "AFR123");
    // Clear empties the table and the window list, so the hex label comes back.
    f.table.Clear();
    EXPECT_EQ(f.table.AircraftLabel(0x2A), "2A");
    EXPECT_TRUE(f.window.list.empty());
}

// Thirty ticks keep both the entry and the pending logon; the thirty-first drops them together.
TEST(AircraftTable, AgesOutAfterThirtyOneTicks) {
    TableFixture f;
    f.Report(5, 0x2A, "AFR123");
    f.table.RecordLogonConfirm({0, 5, 0x31, 0x1});
    for (int tick = 0; tick < 30; ++tick) f.table.Age();
    EXPECT_TRUE(f.table.Entries()[0].inUse);
    EXPECT_TRUE(f.table.Pending()[0].inUse);
    f.table.Age();
    EXPECT_FALSE(f.table.Entries()[0].inUse);
    EXPECT_FALSE(f.table.Pending()[0].inUse);
    EXPECT_TRUE(f.window.list.empty());
}

// A new aid in a full table is dropped whole: there is no list call and no publication, and its
// label stays hex (200 is C8).
TEST(AircraftTable, FullTableDropsNewAircraft) {
    TableFixture f;
    for (int i = 0; i < kAircraftEntries; ++i) {
        std::string flight = "F";
        flight += std::to_string(i);
        f.Report(5, 1 + i, flight);
    }
    const auto listCalls = f.window.calls.size();
    f.Report(5, 200, "NEW1");
    EXPECT_EQ(f.window.calls.size(), listCalls);
    EXPECT_EQ(f.table.AircraftLabel(200), "C8");
    EXPECT_EQ(f.feed.published.size(), static_cast<std::size_t>(kAircraftEntries));
}

// Rows -1 and 7 are out of range and change nothing. Deleting row 1 rebuilds the list, so CCC3
// stays in entry 2 but sits at list row 1.
TEST(AircraftTable, DeleteRebuildsTheListInTableOrder) {
    TableFixture f;
    f.Report(5, 1, "AAA1");
    f.Report(5, 2, "BBB2");
    f.Report(5, 3, "CCC3");
    f.table.DeleteAt(-1);
    EXPECT_EQ(f.window.list.size(), 3u);
    f.table.DeleteAt(1);
    EXPECT_EQ(f.window.list, (std::vector<std::string>{"AAA1", "CCC3"}));
    EXPECT_EQ(f.table.Entries()[2].listIndex, 1);
    f.Report(5, 4, "DDD4");  // takes the freed entry, listed at the end
    EXPECT_EQ(f.window.list, (std::vector<std::string>{"AAA1", "CCC3", "DDD4"}));
    EXPECT_EQ(f.window.calls.back(), "insert 2 DDD4");
    f.table.DeleteAt(7);
    EXPECT_EQ(f.window.list.size(), 3u);
}

TEST(AircraftTable, DetailsLine) {
    TableFixture f;
    EXPECT_EQ(f.table.ShowDetails(-1), "");
    f.table.RecordLogonConfirm({0, 5, 0x2A, 0xA1F3C});
    f.Report(5, 0x2A, "AFR123");
    EXPECT_EQ(f.table.ShowDetails(0), " UTC 23:59:58  FLT AFR123 ?????? ICAO 0A1F3C AID 2A LAT 179 59 53  S  LON 34 19 56  E ");
    EXPECT_EQ(f.window.details, f.table.ShowDetails(0));
    f.table.RecordAcarsIdentity({5, 0x2A, "AFR123", "F-GSPA"});
    EXPECT_NE(f.table.ShowDetails(0).find("FLT AFR123 F-GSPA ICAO"), std::string::npos);
}

// The second identity finds entry 0 by registration under a new aid and takes the ICAO address
// pending for station 5, aid 0x2B.
TEST(AircraftTable, AcarsIdentityFindsByRegistrationAndTakesPendingAddress) {
    TableFixture f;
    f.table.RecordAcarsIdentity({5, 0x2A, "", "N123AB"});
    EXPECT_TRUE(f.window.list.empty());  // no flight id yet: not listed
    f.table.RecordLogonConfirm({0, 5, 0x2B, 0x777});
    f.table.RecordAcarsIdentity({5, 0x2B, "UAL9", "N123AB"});
    const auto entries = f.table.Entries();
    EXPECT_EQ(entries[0].flightId, "UAL9");
    EXPECT_EQ(entries[0].icaoAddress, 0x777u);
    EXPECT_FALSE(entries[1].inUse);
    EXPECT_EQ(f.window.list, std::vector<std::string>{"UAL9"});
}

TEST(AircraftTable, IdentitiesKeepSevenCharacters) {
    TableFixture f;
    f.table.RecordAcarsIdentity({5, 0x2A, "ABCDEFGHIJ", "N12345678"});
    const auto e = f.table.Entries()[0];
    EXPECT_EQ(e.flightId, "ABCDEFG");
    EXPECT_EQ(e.registration, "N123456");
    EXPECT_EQ(f.window.list, std::vector<std::string>{"ABCDEFG"});
}

// Only the age is reset; the longitude and time keep the performance report's values.
TEST(AircraftTable, FrequencyReportWithoutPositionKeepsTheOldOne) {
    TableFixture f;
    f.Report(5, 0x2A, "AFR123");
    f.table.RecordFrequencyData({1, 5, 0x2A, 0}, {"AFR123", false, 1, 2, 3});
    const auto e = f.table.Entries()[0];
    EXPECT_EQ(e.longitude, 100000u);
    EXPECT_EQ(e.time, 43199u);
    EXPECT_EQ(e.age, 0);
}

}  // namespace
}  // namespace kavrik::protocol
