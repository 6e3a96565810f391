// The daily and Airmaster log files on disk, in a temporary folder, with a pinned wall clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pdu_builders.h"
#include "protocol/decoder.h"
#include "protocol/wall_clock.h"
#include "ui/log_file.h"
#include "ui/log_files.h"
#include "ui/log_names.h"
#include "ui/program/fan_out.h"

namespace kavrik::ui {
namespace {

namespace fs = std::filesystem;
using protocol::CalendarTime;
using protocol::FixedWallClock;

// A fresh working folder, with "logfiles" unless asked otherwise; removed afterwards.
class TempFolder {
public:
    // The process id and a per-process counter keep folders apart across test processes and within
    // one test. Leftovers are removed first, and withLogFolder false leaves "logfiles" out so that
    // writes have nowhere to go.
    explicit TempFolder(bool withLogFolder = true) {
        path_ = fs::temp_directory_path() / ("kavrik_logs_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(withLogFolder ? path_ / "logfiles" : path_);
    }
    // Removes everything the test made inside, FIFOs and subfolders included.
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// Reads the bytes as stored, with no newline translation, so the CR LF pairs can be checked
// exactly.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Local time is still the evening before while UTC has passed midnight.
const FixedWallClock kAfterMidnightUtc{{2024, 5, 4, 20, 10, 0}, {2024, 5, 5, 0, 10, 0}};

// The file name comes from the UTC date: the full month name, then a two-digit day. The "//" is
// part of the expected name. An empty Airmaster setting gives a dated "Am" name ending in .log,
// and a non-empty setting is returned unchanged.
TEST(LogNames, MonthNameAndTwoDigitDayOfTheUtcDate) {
    struct Case {
        CalendarTime utc;
        const char* daily;
        const char* airmaster;
    };
    const Case cases[] = {
        {{2024, 5, 5, 0, 0, 0}, "logfiles//May05.txt", "logfiles//AmMay05.log"},
        {{2023, 1, 31, 23, 59, 59}, "logfiles//January31.txt", "logfiles//AmJanuary31.log"},
        {{2025, 12, 1, 12, 0, 0}, "logfiles//December01.txt", "logfiles//AmDecember01.log"},
        {{2025, 9, 10, 12, 0, 0}, "logfiles//September10.txt", "logfiles//AmSeptember10.log"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DailyLogName(c.utc), c.daily);
        EXPECT_EQ(AirmasterLogName("", c.utc), c.airmaster);
        EXPECT_EQ(AirmasterLogName("C:/Airmaster/hfdl.log", c.utc), "C:/Airmaster/hfdl.log");
    }
    const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    for (int month = 1; month <= 12; ++month) {
        const std::string name = months[month - 1];
        EXPECT_EQ(DailyLogName({2024, month, 7, 12, 0, 0}), "logfiles//" + name + "07.txt");
        EXPECT_EQ(AirmasterLogName("", {2024, month, 7, 12, 0, 0}), "logfiles//Am" + name + "07.log");
    }
}

TEST(LogFile, LineEndsAreStoredAsSingleCrLf) {
    // CR LF and LF each become CR LF, "\r\r\n" collapses to one CR LF, and lone CRs are dropped.
    // With Kept, "C\rD" and the trailing "\r" survive, but "\r\r\n" still collapses.
    EXPECT_EQ(ToDiskLineEnds("A\r\nB\nC\r\r\n\r"), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(ToDiskLineEnds("A\r\nB\nC\rD\r\r\n\r", LoneCarriageReturns::Kept), "A\r\nB\r\nC\rD\r\n\r");
    TempFolder folder;
    // The third argument is the Airmaster path setting; empty means the dated name.
    LogFiles logs(folder.path(), kAfterMidnightUtc, "");
    logs.WriteDailyLog("[MPDU]\r\nline two\r\n");
    logs.WriteDailyLog("third\r\n");
    EXPECT_EQ(Read(folder.path() / "logfiles" / "May05.txt"), "[MPDU]\r\nline two\r\nthird\r\n");
}

// Both objects share one folder, and both clocks are still on 4 May locally. Only the UTC date
// separates May04 from May05.
TEST(LogFile, NewDailyFileJustAfterMidnightUtc) {
    TempFolder folder;
    const FixedWallClock beforeMidnight{{2024, 5, 4, 19, 59, 0}, {2024, 5, 4, 23, 59, 0}};
    LogFiles before(folder.path(), beforeMidnight, "");
    LogFiles after(folder.path(), kAfterMidnightUtc, "");
    before.WriteDailyLog("old day\r\n");
    after.WriteDailyLog("new day\r\n");
    EXPECT_EQ(Read(folder.path() / "logfiles" / "May04.txt"), "old day\r\n");
    EXPECT_EQ(Read(folder.path() / "logfiles" / "May05.txt"), "new day\r\n");
    EXPECT_EQ(after.DailyLogPath(), folder.path() / "logfiles//May05.txt");
}

// A configured name is placed relative to the folder and reused whatever the date. Entries from
// both objects are appended in order with LF turned into CR LF, and nothing goes into logfiles.
TEST(LogFile, ConfiguredAirmasterPathWhateverTheDate) {
    TempFolder folder;
    const FixedWallClock otherDay{{2024, 6, 1, 8, 0, 0}, {2024, 6, 1, 8, 0, 0}};
    LogFiles first(folder.path(), kAfterMidnightUtc, "airmaster.log");
    LogFiles second(folder.path(), otherDay, "airmaster.log");
    first.WriteAirmasterLog("one\n");
    second.WriteAirmasterLog("two\n");
    EXPECT_EQ(Read(folder.path() / "airmaster.log"), "one\r\ntwo\r\n");
    EXPECT_TRUE(fs::is_empty(folder.path() / "logfiles"));
}

// A missing folder makes the writes fail without throwing. Nothing is remembered of the failure,
// so once the folder exists the next write succeeds, and the lost entries stay lost.
TEST(LogFile, FailuresAreSilentAndTheNextWriteTriesAgain) {
    TempFolder folder(false);
    LogFiles logs(folder.path(), kAfterMidnightUtc, "");
    logs.WriteDailyLog("lost\r\n");
    logs.WriteAirmasterLog("lost\n");
    EXPECT_FALSE(fs::exists(folder.path() / "logfiles"));  // the folder is never created
    fs::create_directories(folder.path() / "logfiles");
    logs.WriteDailyLog("kept\r\n");
    EXPECT_EQ(Read(folder.path() / "logfiles" / "May05.txt"), "kept\r\n");
}

TEST(LogFile, ShortWriteLeavesEarlierEntriesAsTheyWere) {
    TempFolder folder;
    const fs::path file = folder.path() / "logfiles" / "entries.txt";
    // The file holds 13 bytes, "first entry\r\n", before the limit is set.
    ASSERT_TRUE(AppendLogEntry(file, "first entry\n"));
    // A file size limit stands in for a full disk: the write stops part way.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // A 20-byte limit leaves room for 7 of the 100 bytes. SIGXFSZ is ignored so the oversized
    // write returns an error instead of ending the process.
    small.rlim_cur = 20;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = AppendLogEntry(file, std::string(100, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(written);
    // None of the partly written bytes remain after the failed append.
    EXPECT_EQ(Read(file), "first entry\r\n");
    EXPECT_TRUE(AppendLogEntry(file, "next\n"));
    EXPECT_EQ(Read(file), "first entry\r\nnext\r\n");
}

// A failed daily write throws nothing and leaves the blocking directory in place. The Airmaster
// file in the same folder is still appended to afterwards.
TEST(LogFile, UnwritableFileFailsSilently) {
    TempFolder folder;
    // A folder where the file should be refuses writing, for root as for anyone.
    fs::create_directories(folder.path() / "logfiles" / "May05.txt");
    const fs::path airmaster = folder.path() / "logfiles" / "AmMay05.log";
    ASSERT_TRUE(AppendLogEntry(airmaster, "before\n"));
    LogFiles logs(folder.path(), kAfterMidnightUtc, "");
    logs.WriteDailyLog("refused\r\n");
    EXPECT_TRUE(fs::is_directory(folder.path() / "logfiles" / "May05.txt"));
    logs.WriteAirmasterLog("after\n");
    EXPECT_EQ(Read(airmaster), "before\r\nafter\r\n");
}

// What is no regular file is never written and never waited for: a FIFO without a reader would
// hold the open for ever, one with a reader would take the entries away, a device would swallow
// them. Each says why in a few words, and is left as it was.
TEST(LogFile, WhatIsNoRegularFileIsSetAside) {
    TempFolder folder;
    const fs::path logs = folder.path() / "logfiles";
    ASSERT_EQ(::mkfifo((logs / "unread").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((logs / "read").c_str(), 0644), 0);
    // A non-blocking open lets the test hold a reader without waiting for a writer.
    const int reader = ::open((logs / "read").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fs::create_directory(logs / "folder");
    // The link is followed, so its target decides the category.
    fs::create_symlink("/dev/null", logs / "device");
    struct Case {
        const char* name;
        std::string problem;
    };
    for (const Case& c : {Case{"unread", "a FIFO, not a file"}, Case{"read", "a FIFO, not a file"},
                          Case{"folder", "a directory, not a file"}, Case{"device", "a device, not a file"}}) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(AppendLogEntry(logs / c.name, "entry\n", LoneCarriageReturns::Dropped, &problem));
        EXPECT_EQ(problem, c.problem);
    }
    char byte = 0;
    // Zero or -1 from read means no byte was written into the FIFO.
    EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing reached the reader
    ::close(reader);
    // A file that cannot be made says the system's reason.
    std::string problem;
    EXPECT_FALSE(AppendLogEntry(logs / "missing" / "x.txt", "entry\n", LoneCarriageReturns::Dropped, &problem));
    // The system's text for a missing parent folder.
    EXPECT_EQ(problem, "No such file or directory");
}

// The decoder wired to the files.
struct DecoderWithFiles {
    // The members are declared in dependency order: window, feed and logs come before decoder, and
    // decoder before events. Each reference handed over in an initializer therefore points to a
    // member that is already built.
    explicit DecoderWithFiles(const fs::path& folder) : logs(folder, kAfterMidnightUtc, "") {}
    protocol::NullWindowPort window;
    protocol::NullFeedPort feed;
    LogFiles logs;
    protocol::Decoder decoder{window, logs, feed, kAfterMidnightUtc};
    program::FanOut events{decoder, window, logs, feed};
};

pdu::Bytes AcarsBurst() {
    pdu::AcarsFields a;
    a.registration = ".N123AB";
    a.label = "H1";
    // A CR LF and a lone CR, to see how each log stores them.
    a.text = "WX\r\nKJFK\rTAF";
    return pdu::BuildUplinkMpdu(7, 1, {{0x2A, 2, {pdu::BuildLpdu(0x0D, pdu::BuildAcarsHfnpdu(a, false))}}});
}

TEST(DecoderLogs, CompleteSystemTableReachesTheDailyLogWithLogToDiskOff) {
    TempFolder folder;
    DecoderWithFiles d(folder.path());
    pdu::TableStation s;
    s.id = 7;
    s.frequencies = {{11384000, 0}};
    const pdu::Bytes data = pdu::BuildSystemTableData({s});
    // The table is split into packets, and every packet is fed to the decoder.
    for (const pdu::Bytes& p : pdu::SplitSystemTable(5, data, 100)) d.decoder.DecodeSystemTablePacket(p);
    const std::string log = Read(folder.path() / "logfiles" / "May05.txt");
    // rfind with position 0 checks that the log starts with the system table header.
    EXPECT_EQ(log.rfind("[SYSTEM TABLE]\r\nNumber of Packets in Table 1\r\nVersion 005\r\n", 0), 0u) << log;
    EXPECT_EQ(log.find("\r\r"), std::string::npos);
}

// With the default options the ACARS frame writes nothing to either file.
TEST(DecoderLogs, AirmasterLogOnlyWithItsOption) {
    TempFolder folder;
    DecoderWithFiles d(folder.path());
    d.events.DispatchFrame(AcarsBurst());
    EXPECT_TRUE(fs::is_empty(folder.path() / "logfiles"));
    d.decoder.Options().airmasterLogs = true;
    d.events.DispatchFrame(AcarsBurst());
    const std::string log = Read(folder.path() / "logfiles" / "AmMay05.log");
    // The lone CR in the message survives in this log. The file name follows the UTC date (May05),
    // while the stamp shows local day/month/year and time.
    EXPECT_EQ(log,
              " ACARS mode: 2  Aircraft reg: .N123AB\r\nMessage label: H1  Block id: 0  [Uplink]\r\n"
              "Message content:-\r\nWX\r\nKJFK\rTAF\r\n" +
                  std::string(58, '-') + "[04/05/2024 20:10]\r\n");
}

}  // namespace
}  // namespace kavrik::ui
