// What the decoder knows about HFDL ground stations: their names (built-in, replaced from
// "configs/kavrik.txt"), the HFDL system table (assembled from its packets, kept in
// "configs/kavrik.dat" between runs) and the settings of "configs/kavrik.ini".
//
// Parsers take the file contents as bytes and survive any input; loading and saving take the
// folder that holds "configs" (the working folder in the program, a temporary folder in tests).
//
// One StationData may serve the decoders of several channels (shared_tables.h): a table heard
// on any channel is the one every channel's text uses, and the one saved. Each channel gathers
// its own packets (SystemTableAssembly), since two stations' packets may interleave.
//
// Threads: names and settings are set at start-up and only read afterwards. The system table
// is replaced on the capture thread (or threads) and read (frequency texts) on all of them and
// the window thread: its reads and writes take the object's lock. A SystemTableAssembly is its
// capture thread's.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavrik::protocol {

inline constexpr int kNamedStations = 17;  // ids 0..16 have names
inline constexpr int kSystemTableStations = 128;
inline constexpr int kStationFrequencies = 20;
inline constexpr std::size_t kSystemTableFileBytes = 23568;
inline constexpr std::size_t kSystemTableAccumulation = 4096;

using StationNameTable = std::array<std::string, kNamedStations>;

struct StationFrequency {
    std::int32_t hz = 0;
    std::int32_t masterFrameSlot = 0;  // 0..15
};

// One station of the system table: 46 little-endian 32-bit integers in the file.
struct StationRecord {
    std::int32_t id = 0;
    std::int32_t utcSync = 0;
    std::int32_t longitude = 0;       // coded angle
    std::int32_t latitude = 0;        // coded angle
    std::int32_t frequencyCount = 0;  // as announced, 0..31
    std::int32_t squitterVersion = 0;
    std::array<StationFrequency, kStationFrequencies> frequencies{};
};

// The system table as kept in memory and, byte for byte, in "configs/kavrik.dat".
struct SystemTable {
    std::int32_t packets = 0;      // packets the table was sent in
    std::int32_t sequence = 0;     // sequence number of the completing packet
    std::int32_t version = 0;      // 12 bits; -1 in a file means "do not write back"
    std::int32_t recordCount = 0;  // records in use; untrusted when read from a file
    std::array<StationRecord, kSystemTableStations> records{};

    // recordCount limited to 0..128.
    int RecordsInUse() const;
};

// A table just completed from its packets, with how many frequencies each record got.
struct ReceivedSystemTable {
    SystemTable table;
    std::array<int, kSystemTableStations> frequenciesRead{};
};

// What one system-table packet said, and the table it completed, if any.
struct SystemTablePacket {
    int packets = 0;
    int sequence = 0;
    int version = 0;
    std::optional<ReceivedSystemTable> completed;
};

struct Settings {
    std::string airmasterLogPath;
    std::string ddeServiceName;
    std::string stationId;  // the receiving station's name in the JSON lines
};

StationNameTable DefaultStationNames();
// One name per line, at most 39 characters each (the rest of a longer line names the next
// station); stations without a line are "UNKNOWN".
StationNameTable ParseStationNames(std::string_view text);
// Fills as many bytes of the table as given (at most 23568); the rest stays zero.
SystemTable ParseSystemTable(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> SerializeSystemTable(const SystemTable& table);
// "[A..." then the Airmaster log path on the next line; "[D..." then the DDE service name;
// "[S..." then the station id of the JSON lines.
Settings ParseSettings(std::string_view text);

// The BCD frequency entry of a system-table packet: Hz and master frame slot.
StationFrequency DecodeFrequencyEntry(std::span<const std::uint8_t, 4> entry);

// The texts printed for a system table packet and for a completed table.
std::string FormatSystemTablePacketHeader(const SystemTablePacket& packet);
std::string FormatSystemTable(const ReceivedSystemTable& received, const StationNameTable& names);

std::string StationNameOf(const StationNameTable& names, int id);

// The packets of a system table gathered so far on one channel.
struct SystemTableAssembly {
    SystemTableAssembly() { bytes.reserve(kSystemTableAccumulation); }
    std::vector<std::uint8_t> bytes;
    int expectedSequence = 0;
};

// A ground station's name where it stands: a name stays with a station while the tables place
// it within a degree of where the name was given.
struct PlacedName {
    int id = 0;
    std::string name;
    double latitude = 0.0;  // degrees
    double longitude = 0.0;
};

class StationData {
public:
    StationData();

    // Start-up: names, system table (sets tableMatches when the file exists) and settings, from
    // the configs folder (a work folder's configs/, or the user's own configuration folder).
    // Only regular files are read, the table file up to its 23568 bytes and the others up to
    // 1 MB; a file that is there but no usable file (a directory, a FIFO, a device, unreadable)
    // leaves the defaults, and the returned lines say which file was ignored and why.
    std::vector<std::string> Load(const std::filesystem::path& configs);
    // The table shipped with the program and its stations' names, given before Load: Load takes
    // it when "configs/kavrik.dat" holds no table or one of an older version (not one marked
    // "do not write back"). A table received over the air replaces it whatever its version, also
    // when it was saved at the last exit and loaded from the file.
    void SetShippedTable(const SystemTable& table, std::vector<PlacedName> names);
    // The names of the stations of the table in use, by id (the shipped names of the stations
    // it places within a degree of the shipped table's place).
    std::map<int, std::string> GroundStationNames() const;
    // The table in use is the shipped one.
    bool TableIsShipped() const;
    // Exit: writes the table unless its version is -1, crash-safe (platform::SaveFileSafely:
    // links followed, a read-only file left alone, the old file never lost). Returns false
    // when the table was not written, with a line naming the file and the reason in `failure`.
    bool Save(const std::filesystem::path& configs, std::string* failure = nullptr) const;

    std::string StationName(int id) const;
    const StationNameTable& Names() const { return names_; }
    const Settings& CurrentSettings() const { return settings_; }

    // Frequency n (1..20) of the station in Hz when tableMatches is set and the table holds
    // the station, otherwise n itself.
    std::int64_t StationFrequencyOf(int id, int n) const;
    // The frequencies of the bitmap's stations: "%8.0f KHz " each with a matching table,
    // "%8.0f" of the frequency number without one.
    std::string FrequencyList(int id, std::uint32_t bitmap) const;

    bool TableMatches() const { return tableMatches_.load(std::memory_order_relaxed); }
    // Set by each valid squitter: the stored table is usable when its version is the announced.
    // Shared by the channels: every station announces the one table, and while a new version
    // spreads the last squitter heard decides.
    void MatchTableVersion(int announcedVersion);
    int StoredTableVersion() const;
    SystemTable StoredTable() const;

    // Accumulates one packet (the content of a system-table HFNPDU) in `assembly`, or in the
    // object's own. Returns nothing for a packet of fewer than 3 bytes. A completed table of a
    // higher version is stored.
    std::optional<SystemTablePacket> AcceptSystemTablePacket(std::span<const std::uint8_t> content);
    std::optional<SystemTablePacket> AcceptSystemTablePacket(std::span<const std::uint8_t> content,
                                                             SystemTableAssembly& assembly);

private:
    StationNameTable names_;
    Settings settings_;
    mutable std::mutex tableLock_;
    SystemTable table_;
    std::optional<SystemTable> shipped_;
    bool tableIsShipped_ = false;
    std::vector<PlacedName> shippedNames_;
    std::vector<PlacedName> placedNames_;
    std::atomic<bool> tableMatches_{false};
    SystemTableAssembly assembly_;
};

}  // namespace kavrik::protocol
