// Station names, the system table file and packets, frequencies and the settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "pdu_builders.h"
#include "protocol/station_data.h"
#include "recording_ports.h"

namespace kavrik::protocol {
namespace {

using pdu::Bytes;

// A fresh folder with a "configs" folder in it, removed afterwards.
class TempFolder {
public:
    // Each instance gets its own random folder name, so tests do not share files.
    TempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("kavrik-protocol-" + std::to_string(random()));
        std::filesystem::create_directories(path_ / "configs");
    }
    ~TempFolder() {
        // The error_code form keeps the destructor from throwing if removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Configs() const { return path_ / "configs"; }
    void Write(const std::string& name, std::string_view bytes) const {
        // Writes the bytes unchanged in binary mode, so CR and 0xFF bytes reach the file as given.
        std::ofstream(path_ / "configs" / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / "configs" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(StationData, NamesFile) {
    struct Case {
        std::string file;
        std::vector<std::string> first;  // the names of ids 0.. that the file gives
    };
    const std::string long40 = std::string(39, 'L') + "X";
    // Lines split at LF and lose a trailing CR. A 40-character line keeps its first 39 characters
    // and its 40th becomes the next name. A 39-character line stays whole. Empty lines give empty
    // names. Ids past the file read UNKNOWN.
    const Case cases[] = {
        {"ZERO\nONE\r\nTWO", {"ZERO", "ONE", "TWO", "UNKNOWN"}},
        {long40 + "\nNEXT\n", {std::string(39, 'L'), "X", "NEXT", "UNKNOWN"}},
        {std::string(39, 'E') + "\nNEXT\n", {std::string(39, 'E'), "NEXT", "UNKNOWN"}},
        {"\n\nC\n", {"", "", "C", "UNKNOWN"}},
        {"", {"UNKNOWN", "UNKNOWN"}},
    };
    for (const Case& c : cases) {
        const StationNameTable names = ParseStationNames(c.file);
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(names[i], c.first[i]) << i;
        EXPECT_EQ(names[16], c.file.empty() ? "UNKNOWN" : "UNKNOWN");
    }
    TempFolder folder;
    folder.Write("kavrik.txt", "A\nB\nC\n");
    StationData data;
    EXPECT_EQ(data.StationName(10), "UNKNOWN");
    // Before any load, the built-in names apply: id 10 has none, id 16 has one.
    EXPECT_EQ(data.StationName(16), "AGANA - GUAM");
    data.Load(folder.Configs());
    EXPECT_EQ(data.StationName(2), "C");
    EXPECT_EQ(data.StationName(3), "UNKNOWN");
    // A loaded names file replaces the whole built-in table, so id 16 reads UNKNOWN after a
    // three-line file. Ids outside the table, such as 127 and -1, read UNKNOWN too.
    EXPECT_EQ(data.StationName(16), "UNKNOWN");
    EXPECT_EQ(data.StationName(17), "UNKNOWN");
    EXPECT_EQ(data.StationName(127), "UNKNOWN");
    EXPECT_EQ(data.StationName(-1), "UNKNOWN");
}

TEST(StationData, MissingFilesKeepDefaults) {
    TempFolder folder;
    StationData data;
    data.Load(folder.Configs());
    EXPECT_EQ(data.StationName(1), "SAN FRANCISCO - CALIFORNIA");
    EXPECT_FALSE(data.TableMatches());
    EXPECT_EQ(data.CurrentSettings().airmasterLogPath, "");
    // Saving the never-loaded table writes a file of zeros.
    EXPECT_TRUE(data.Save(folder.Configs()));
    // Saving the never-loaded table writes exactly kSystemTableFileBytes zero bytes.
    EXPECT_EQ(folder.Read("kavrik.dat"), std::string(kSystemTableFileBytes, '\0'));
}

TEST(StationData, ShortTableFileFillsWhatItHas) {
    TempFolder folder;
    SystemTable table;
    table.packets = 2;
    table.version = 0x321;
    table.recordCount = 1;
    table.records[0].id = 7;
    table.records[0].frequencies[0].hz = 11384000;
    const Bytes full = SerializeSystemTable(table);
    ASSERT_EQ(full.size(), kSystemTableFileBytes);
    // Keeps only the first 30 bytes. These hold the header and record 0's id but not its first
    // frequency, which loads as 0.
    folder.Write("kavrik.dat", AsText(Bytes(full.begin(), full.begin() + 30)));
    StationData data;
    data.Load(folder.Configs());
    // Loading a table file makes it the matched table even though no squitter has announced a
    // version.
    EXPECT_TRUE(data.TableMatches());
    EXPECT_EQ(data.StoredTableVersion(), 0x321);
    EXPECT_EQ(data.StoredTable().records[0].id, 7);
    EXPECT_EQ(data.StoredTable().records[0].frequencies[0].hz, 0);
    // The whole table round-trips through the file.
    folder.Write("kavrik.dat", AsText(full));
    data.Load(folder.Configs());
    EXPECT_EQ(data.StationFrequencyOf(7, 1), 11384000);
    EXPECT_TRUE(data.Save(folder.Configs()));
    // A full file loads and saves back byte for byte.
    EXPECT_EQ(folder.Read("kavrik.dat"), AsText(full));
}

TEST(StationData, VersionMinusOneIsNotWrittenBack) {
    TempFolder folder;
    SystemTable table;
    // A file whose version is -1 is left as it was by Save.
    table.version = -1;
    table.recordCount = 5;
    const std::string file = AsText(SerializeSystemTable(table));
    folder.Write("kavrik.dat", file);
    StationData data;
    data.Load(folder.Configs());
    EXPECT_TRUE(data.Save(folder.Configs()));
    EXPECT_EQ(folder.Read("kavrik.dat"), file);
}

TEST(StationData, FailedWriteKeepsTheOldFile) {
    TempFolder folder;
    folder.Write("kavrik.dat", "old");
    // A directory named kavrik.dat.new blocks the write. Save returns false and kavrik.dat keeps
    // "old".
    std::filesystem::create_directories(folder.Path() / "configs" / "kavrik.dat.new");  // blocks the write
    StationData data;
    EXPECT_FALSE(data.Save(folder.Configs()));
    EXPECT_EQ(folder.Read("kavrik.dat"), "old");
}

// Files that are there but are no files leave the defaults, each with a line naming it; a
// table file longer than the table gives just the table.
TEST(StationData, FilesThatAreNoFilesAreIgnoredWithALineEach) {
    TempFolder folder;
    const std::filesystem::path configs = folder.Path() / "configs";
    std::filesystem::create_directory(configs / "kavrik.txt");
    ASSERT_EQ(::mkfifo((configs / "kavrik.ini").c_str(), 0644), 0);
    // A symlink to /dev/zero reports as a device. Load reports it after kavrik.txt and before
    // kavrik.ini, in the order checked below.
    std::filesystem::create_symlink("/dev/zero", configs / "kavrik.dat");
    StationData data;
    EXPECT_EQ(data.Load(folder.Configs()), (std::vector<std::string>{
                                               "Ignored " + (configs / "kavrik.txt").string() + ": a directory, not a file",
                                               "Ignored " + (configs / "kavrik.dat").string() + ": a device, not a file",
                                               "Ignored " + (configs / "kavrik.ini").string() + ": a FIFO, not a file",
                                           }));
    EXPECT_EQ(data.StationName(1), "SAN FRANCISCO - CALIFORNIA");
    EXPECT_FALSE(data.TableMatches());
    std::string failure;
    // Save refuses to write over a path that is not a regular file and says why through failure.
    EXPECT_FALSE(data.Save(folder.Configs(), &failure));
    EXPECT_EQ(failure, "System table not saved to " + (configs / "kavrik.dat").string() + ": not a regular file");

    std::filesystem::remove(configs / "kavrik.dat");
    SystemTable table;
    table.version = 0x123;
    folder.Write("kavrik.dat", AsText(SerializeSystemTable(table)) + std::string(100000, '\xff'));
    // The directory and FIFO remain, so two lines are still reported. The 100000 extra bytes after
    // the table are not read as part of it.
    EXPECT_TRUE(data.Load(folder.Configs()).size() == 2);
    EXPECT_EQ(data.StoredTableVersion(), 0x123);
    EXPECT_TRUE(data.Save(folder.Configs(), &failure));
    // The file written back is cut to the table's own size.
    EXPECT_EQ(folder.Read("kavrik.dat").size(), kSystemTableFileBytes);
}

TEST(StationData, HostileTableFileStaysInsideTheRecords) {
    SystemTable table;
    // A recordCount of 1000 is stored as is, but loading limits the records in use to the 128 the
    // table holds.
    table.recordCount = 1000;
    for (StationRecord& r : table.records) r.id = 9;
    table.records[127].frequencies[19].hz = 5;
    TempFolder folder;
    folder.Write("kavrik.dat", AsText(SerializeSystemTable(table)));
    StationData data;
    data.Load(folder.Configs());
    EXPECT_EQ(data.StoredTable().RecordsInUse(), 128);
    // Index 21 comes back as 21, while 0 and 20 give 0. The 5 put in record 127's last slot is not
    // the value returned for index 20.
    EXPECT_EQ(data.StationFrequencyOf(9, 21), 21);
    EXPECT_EQ(data.StationFrequencyOf(9, 0), 0);
    EXPECT_EQ(data.StationFrequencyOf(9, 20), 0);
}

TEST(StationData, FrequencyEntries) {
    const std::uint8_t entry[4] = {0x50, 0x93, 0x21, 0x07};
    const StationFrequency f = DecodeFrequencyEntry(std::span<const std::uint8_t, 4>(entry));
    // The first three bytes are digits, least significant byte first, in units of 100 Hz: 21 93 50
    // gives 219350 * 100 = 21935000 Hz. Byte 3 is the slot.
    EXPECT_EQ(f.hz, 21935000);
    EXPECT_EQ(f.masterFrameSlot, 7);
    const std::uint8_t nibbles[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // With every nibble at 15, the tens-of-MHz digit keeps only its two low bits, 3 instead of 15.
    // That takes 12*10000000 off 15*111111*100.
    EXPECT_EQ(DecodeFrequencyEntry(std::span<const std::uint8_t, 4>(nibbles)).hz, 15 * 111111 * 100 - 12 * 10000000);
}

TEST(StationData, FrequencyLists) {
    StationData data;
    // With no matched table, mask 0x5 (bits 0 and 2) lists the bare numbers 1 and 3, each
    // right-aligned in 8 characters.
    EXPECT_EQ(data.FrequencyList(7, 0x5), "       1       3");
    EXPECT_EQ(data.FrequencyList(7, 0), "");
    data.MatchTableVersion(0);  // the all-zero table is version 0
    // Once version 0 is matched, the all-zero table answers, and each selected frequency shows as
    // 0 KHz.
    EXPECT_EQ(data.FrequencyList(7, 0x5), "       0 KHz        0 KHz ");
}

struct Packets {
    StationData data;
    std::vector<Bytes> packets;
    Packets() {
        pdu::TableStation s;
        s.id = 4;
        s.frequencies = {{11384000, 1}, {8942000, 2}};
        const Bytes table = pdu::BuildSystemTableData({s, s, s});
        // Three copies of station 4 split into 20-byte packets give exactly three packets, as
        // asserted below.
        packets = pdu::SplitSystemTable(0x050, table, 20);
    }
    std::optional<SystemTablePacket> Feed(std::size_t i) { return data.AcceptSystemTablePacket(packets[i]); }
};

TEST(SystemTablePackets, InOrderRepeatedMissingRestarted) {
    {
        Packets p;
        ASSERT_EQ(p.packets.size(), 3u);
        // Each Feed returns a packet. completed is set only when the final sequence arrives in
        // order.
        EXPECT_FALSE(p.Feed(0)->completed);
        EXPECT_FALSE(p.Feed(1)->completed);
        EXPECT_FALSE(p.Feed(1)->completed);  // repeated: ignored
        const auto last = p.Feed(2);
        ASSERT_TRUE(last->completed);
        EXPECT_EQ(last->completed->table.recordCount, 3);
        EXPECT_EQ(p.data.StoredTableVersion(), 0x050);
        EXPECT_EQ(p.data.StoredTable().records[2].frequencies[1].hz, 8942000);
        EXPECT_FALSE(p.Feed(1)->completed);  // after completion only a packet 0 starts again
    }
    {
        Packets p;
        p.Feed(0);
        // Skipping sequence 1 stops accumulation, so nothing is stored.
        EXPECT_FALSE(p.Feed(2)->completed);  // 1 missing
        EXPECT_EQ(p.data.StoredTableVersion(), 0);
        // A new sequence 0 clears what was gathered, after which 1 and 2 complete the table.
        p.Feed(0);  // restart
        p.Feed(1);
        EXPECT_TRUE(p.Feed(2)->completed);
    }
    {
        StationData data;
        // Sequence 0 of 1 completes the table on its own, so version 7 is stored at once.
        const Bytes one = pdu::BuildSystemTablePacket(0, 1, 7, pdu::BuildSystemTableData({{}}));
        const auto packet = data.AcceptSystemTablePacket(one);
        ASSERT_TRUE(packet->completed);
        EXPECT_EQ(data.StoredTableVersion(), 7);
        // The same version again is printed but not stored; a lower one neither.
        EXPECT_TRUE(data.AcceptSystemTablePacket(pdu::BuildSystemTablePacket(0, 1, 3, {}))->completed);
        EXPECT_EQ(data.StoredTableVersion(), 7);
        // A two-byte packet yields no packet at all.
        EXPECT_FALSE(data.AcceptSystemTablePacket(Bytes{0x00, 0x70}));
    }
}

TEST(SystemTablePackets, UnitsRunningPastTheDataReadZeros) {
    pdu::TableStation s;
    s.id = 4;
    s.frequencies = {{11384000, 1}, {8942000, 2}};
    const Bytes whole = pdu::BuildSystemTableData({s});
    const auto complete = [](const Bytes& data) {
        StationData stations;
        const auto packet = stations.AcceptSystemTablePacket(pdu::BuildSystemTablePacket(0, 1, 9, data));
        EXPECT_TRUE(packet && packet->completed);
        // value_or keeps the lambda returning a table even when the EXPECT above has failed.
        return packet->completed.value_or(ReceivedSystemTable{});
    };
    // The last frequency entry keeps only its 100 Hz .. 100 kHz bytes.
    const ReceivedSystemTable cut = complete(Bytes(whole.begin(), whole.end() - 2));
    ASSERT_EQ(cut.table.recordCount, 1);
    EXPECT_EQ(cut.frequenciesRead[0], 2);
    EXPECT_EQ(cut.table.records[0].frequencies[1].hz, 942000);
    EXPECT_EQ(cut.table.records[0].frequencies[1].masterFrameSlot, 0);
    // Three bytes of a further station header.
    Bytes longer = whole;
    // 0x85 gives id 5 (the low 7 bits) with utcSync 1 (the top bit). Bytes 01 02 give latitude
    // 0x0201. The missing bytes read as zero.
    longer.insert(longer.end(), {0x85, 0x01, 0x02});
    const ReceivedSystemTable extra = complete(longer);
    ASSERT_EQ(extra.table.recordCount, 2);
    const StationRecord& partial = extra.table.records[1];
    EXPECT_EQ(partial.id, 5);
    EXPECT_EQ(partial.utcSync, 1);
    EXPECT_EQ(partial.latitude, 0x0201);
    EXPECT_EQ(partial.longitude, 0);
    EXPECT_EQ(partial.frequencyCount, 0);
    EXPECT_EQ(extra.frequenciesRead[1], 0);
}

TEST(SystemTablePackets, AccumulationStaysInsideItsBuffer) {
    StationData data;
    const Bytes chunk(300, 0xFF);
    // Sixteen packets of 300 0xFF bytes each, 4800 bytes in all. The table still completes with at
    // most 128 records in use.
    for (int s = 0; s < 16; ++s) data.AcceptSystemTablePacket(pdu::BuildSystemTablePacket(s, 16, 0x7FF, chunk));
    EXPECT_EQ(data.StoredTableVersion(), 0x7FF);
    EXPECT_LE(data.StoredTable().RecordsInUse(), 128);
}

TEST(Settings, AirmasterAndDdeLines) {
    struct Case {
        std::string file;
        std::string airmaster, dde;
    };
    // A line starting "[A" marks the next line as the Airmaster log path, and "[DDE]" marks the
    // next line as the service name, even when the first one has already taken that line. A marker
    // with no following line gives "". A marker not at the start of a line is not seen. The path
    // keeps 69 characters.
    const Case cases[] = {
        {"[Airmaster]\r\n/var/log/am.log\r\n[DDE]\nKAVRIK2\n", "/var/log/am.log", "KAVRIK2"},
        {"[A\n[DDE]\nNAME\n", "[DDE]", "NAME"},
        {"[DDE]", "", ""},
        {"x\n[A", "", ""},
        {std::string(80, 'y') + "[A\nPATH\n", "", ""},
        {"[A\n" + std::string(100, 'p') + "\n", std::string(69, 'p'), ""},
    };
    for (const Case& c : cases) {
        const Settings s = ParseSettings(c.file);
        EXPECT_EQ(s.airmasterLogPath, c.airmaster) << c.file;
        EXPECT_EQ(s.ddeServiceName, c.dde) << c.file;
    }
    TempFolder folder;
    // Any header that begins "[A" counts, so "[Airmaster log]" works.
    folder.Write("kavrik.ini", "[Airmaster log]\nam.log\n");
    StationData data;
    data.Load(folder.Configs());
    EXPECT_EQ(data.CurrentSettings().airmasterLogPath, "am.log");
}

}  // namespace
}  // namespace kavrik::protocol
