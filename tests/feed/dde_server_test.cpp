/*
 * Checks the feed that outside programs read: the record formats, the DdeServer's item queues and
 * advise flags, the path from a decoded burst to the items, and the D-Bus front end's service
 * names and failed start. DdeServer holds one queue per item. Texts published before any topic
 * connects are dropped. Requests pick an item by its first letter. DdePostPending posts an item
 * only when it has something waiting and is advised. The last test must build its own
 * QCoreApplication before DbusFeed, after pointing the session bus at a path that does not exist.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "dbus_feed.h"
#include "dde_server.h"
#include "feed_records.h"
#include "protocol/decoder.h"
#include "tools/pdubuild/pdu_builders.h"
#include "ui/program/fan_out.h"

namespace kavrik::feed {
namespace {

TEST(FeedRecords, AngleTimeAndRecordFormats) {
    // Angles are signed: 0x80000 and 0xFFFFF both read west, one at the full 180 degrees and one
    // too small to show in whole seconds.
    EXPECT_EQ(FormatLongitude(0x80000), "180,0,0,W");
    EXPECT_EQ(FormatLatitude(0), "0,0,0,N");
    EXPECT_EQ(FormatLatitude(0x7FFFF), "180,0,0,N");
    EXPECT_EQ(FormatLongitude(0xFFFFF), "0,0,0,W");
    EXPECT_EQ(FormatDms(131072), "45,0,0");  // a quarter of the range, a little over 45 degrees cut
    EXPECT_EQ(FormatDms(1000), "0,20,35");   // 0.3433 degrees: 20.599 minutes, 35.96 seconds, all cut
    // Time counts two-second units. 43200 is 86400 seconds and shows as 240000, not 000000. 18030
    // is 36060 seconds, which is 10 h 1 min 0 s.
    EXPECT_EQ(FormatHhmmss(43200), "240000");
    EXPECT_EQ(FormatHhmmss(1), "000002");
    EXPECT_EQ(FormatHhmmss(18030), "100100");

    protocol::AircraftEntry e;
    e.icaoAddress = 0xABC;
    e.longitude = 0x80000;
    // Fields run flight id, registration, ICAO address in hex right-aligned to six places, time,
    // longitude, latitude, then a semicolon. A zero address or zero time leaves its field empty.
    EXPECT_EQ(AircraftRecord(e), ",,   ABC,,180,0,0,W,0,0,0,N;");
    e.flightId = "BAW123";
    e.registration = "G-ABCD";
    e.icaoAddress = 0;
    e.time = 43200;
    EXPECT_EQ(AircraftRecord(e), "BAW123,G-ABCD,,240000,180,0,0,W,0,0,0,N;");
}

// Publishing before any topic is connected drops the text or entry rather than holding it, so both
// items are empty after the connects. Only what is published afterwards comes back.
TEST(DdeServer, NothingQueuedBeforeTheFirstConnect) {
    DdeServer server;
    server.PublishLiveData("early");
    protocol::AircraftEntry e;
    server.PublishAircraft(e);
    server.Connect(Topic::Acars);
    server.Connect(Topic::Hfdl);
    EXPECT_EQ(server.Request("LiveData"), "");
    EXPECT_EQ(server.Request("Aircraft"), "");
    server.PublishLiveData("later");
    EXPECT_EQ(server.Request("LiveData"), "later");
}

// The LiveData queue holds ten texts, and the eleventh publish is refused rather than pushing out
// the oldest. Requests go by the first letter only, so "L" and "Lx" reach LiveData while "Xyz" and
// "" reach nothing. Texts are cut to kMaxFeedText (600 characters become 499) and at their first
// NUL.
TEST(DdeServer, QueueOfTenFirstLetterRuleAndCutTexts) {
    DdeServer server;
    server.Connect(Topic::Acars);
    for (int i = 0; i < 11; ++i) server.PublishLiveData("text " + std::to_string(i));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(server.Request(i % 2 ? "L" : "LiveData"), "text " + std::to_string(i));
    EXPECT_EQ(server.Request("LiveData"), "");  // the eleventh was refused
    server.PublishLiveData("again");
    EXPECT_EQ(server.Request("Aircraft"), "");
    EXPECT_EQ(server.Request("Xyz"), "");
    EXPECT_EQ(server.Request(""), "");
    EXPECT_EQ(server.Request("Lx"), "again");
    server.PublishLiveData(std::string(600, 'a'));
    EXPECT_EQ(server.Request("LiveData").size(), 499u);
    server.PublishLiveData(std::string("stops\0here", 10));
    EXPECT_EQ(server.Request("LiveData"), "stops");
}

// Advise flags belong to the item name, are case-sensitive and are shared by both topics. LiveData
// posts on the ACARS topic and Aircraft on the HFDL topic, each only when it has something waiting
// and is advised.
TEST(DdeServer, AdviseFlagsAreGlobalAndPostingNeedsTextsAndAdvice) {
    DdeServer server;
    std::vector<std::string> posted;
    auto post = [&](Topic t, std::string_view item) {
        posted.push_back((t == Topic::Acars ? "ACARS " : "HFDL ") + std::string(item));
    };
    server.Connect(Topic::Acars);
    server.Connect(Topic::Hfdl);
    EXPECT_FALSE(server.AdviseStart("livedata"));
    EXPECT_TRUE(server.AdviseStart("LiveData"));
    server.DdePostPending(post);
    EXPECT_TRUE(posted.empty());  // nothing waiting
    server.PublishLiveData("one");
    protocol::AircraftEntry e;
    server.PublishAircraft(e);
    server.DdePostPending(post);
    EXPECT_EQ(posted, std::vector<std::string>{"ACARS LiveData"});  // Aircraft is not advised
    EXPECT_TRUE(server.AdviseStart("Aircraft"));
    EXPECT_TRUE(server.AdviseStop("anything"));
    EXPECT_TRUE(server.AdviseStop("LiveData"));
    posted.clear();
    server.DdePostPending(post);
    // The aircraft entry published earlier still waits and goes out once Aircraft is advised,
    // while stopping LiveData silences it. AdviseStop reports true even for an unknown item name.
    EXPECT_EQ(posted, std::vector<std::string>{"HFDL Aircraft"});
}

// A decoded burst's ACARS message and position report reach the feed's items.
class KeptLog : public protocol::LogPort {
public:
    // Daily log text is dropped; only Airmaster text is kept, one entry per write, for comparison
    // with what the feed carries.
    void WriteDailyLog(std::string_view) override {}
    void WriteAirmasterLog(std::string_view text) override { airmaster.emplace_back(text); }
    std::vector<std::string> airmaster;
};

// The decoder publishes into the server as it decodes, and FanOut hands it each frame. Airmaster
// logs are switched on so the log holds the text the LiveData item should match.
TEST(DdeServer, ADecodedAcarsMessageAndPositionAreWhatClientsGet) {
    DdeServer server;
    protocol::NullWindowPort window;
    KeptLog log;
    protocol::Decoder decoder(window, log, server);
    program::FanOut events(decoder, window, log, server);
    decoder.Options().airmasterLogs = true;
    server.Connect(Topic::Acars);
    server.Connect(Topic::Hfdl);
    auto burst = [&](const pdu::Bytes& hfnpdu) {
        // Every burst shares one downlink MPDU header and carries its HFNPDU in a single LPDU.
        const pdu::Bytes bytes = pdu::BuildDownlinkMpdu({5, 1, 0x2A, 0, 3, 0, 0}, {pdu::BuildLpdu(0x0D, hfnpdu)});
        events.DispatchFrame(bytes);
    };
    pdu::AcarsFields a;
    a.registration = "..N123A";
    a.label = "H1";
    a.messageNumber = "D01A";
    a.flightId = "UA0901";
    a.text = "POS N47123W122456";
    burst(pdu::BuildAcarsHfnpdu(a, true));
    ASSERT_EQ(log.airmaster.size(), 1u);
    // The text the Airmaster log gets, cut to the feed's 499 characters.
    EXPECT_EQ(server.Request("LiveData"), log.airmaster[0].substr(0, kMaxFeedText));
    EXPECT_NE(log.airmaster[0].find("POS N47123W122456"), std::string::npos);

    pdu::PerformanceFields p;
    p.flightId = "UA0901";
    p.position = {0x80000, 0, 43200};
    p.stationId = 5;
    burst(pdu::BuildPerformanceHfnpdu(p));
    // The performance report carries no registration, so the record's registration comes from the
    // ACARS message decoded earlier for the same flight id. Its time of 43200 shows as 240000.
    const std::string record = server.Request("Aircraft");
    EXPECT_EQ(record.rfind("UA0901,..N123A,", 0), 0u) << record;
    EXPECT_NE(record.find(",240000,"), std::string::npos) << record;
}

TEST(DbusFeed, ServiceNames) {
    // Valid names begin with a letter followed by letters, digits, '_' or '-', up to 31
    // characters. The 32-character name fails on length alone.
    for (const char* good : {"KAVRIK", "Kavrik_2", "a-b", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"})
        EXPECT_TRUE(ValidServiceName(good)) << good;
    for (const char* bad : {"", "2KAVRIK", "KAV.RIK", "KAV RIK", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"})
        EXPECT_FALSE(ValidServiceName(bad)) << bad;
}

TEST(DbusFeed, WithoutASessionBusTheFeedDoesNotStartAndPublishingQueuesNothing) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavrik-test-bus", 1);
    // argc and argv are static because QCoreApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "feed_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    DdeServer server;
    DbusFeed feed(server);
    // DdeStart reports the failed connection as -1. Posting and stopping afterwards must do no
    // harm, and the server, never connected, queues nothing.
    EXPECT_EQ(feed.DdeStart("KAVRIK"), -1);
    feed.DdePostPending();
    server.PublishLiveData("never");
    EXPECT_FALSE(server.TopicUsed(Topic::Acars));
    feed.DdeStop();
}

}  // namespace
}  // namespace kavrik::feed
