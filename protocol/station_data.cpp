/*
 * Keeps the ground-station names, the system table and the settings, reads and writes them as
 * files, and assembles system tables from received packets. Load reads the names text, the table
 * image and the settings file in turn. When the stored table is empty or older, Load falls back to
 * a shipped table that SetShippedTable stored earlier. AcceptSystemTablePacket gathers one table's
 * packets in sequence; on the last, it decodes the station records and replaces the stored table
 * when it is newer or still the shipped one. The table, its match flag and the placed names are
 * changed under tableLock_.
 */
#include "protocol/station_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/io/config_file.h"
#include "platform/io/safe_save.h"
#include "protocol/coded_angle.h"
#include "protocol/printf_text.h"
#include "protocol/shared_texts.h"

namespace kavrik::protocol {
namespace {

// Longest name taken from one line of the names file; further characters start the next name.
constexpr std::size_t kNameLineCharacters = 39;
// Characters the settings reader takes in one read, counting the line feed.
constexpr std::size_t kSettingsReadCharacters = 69;
// Received units: a station header and a frequency entry.
constexpr std::size_t kStationHeaderBytes = 7;
constexpr std::size_t kFrequencyEntryBytes = 4;
// Stored layout: a record is six 4-byte fields (24 bytes) followed by 8 bytes per frequency, after
// a 16-byte header of four fields.
constexpr std::size_t kRecordBytes = 184;
constexpr std::size_t kTableHeaderBytes = 16;

// Little-endian read; the top byte is widened to unsigned first so that shifting it by 24 cannot
// overflow a signed int. The caller keeps at + 3 within the span.
std::int32_t ReadInt32(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint32_t v =
        bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    return static_cast<std::int32_t>(v);
}

// Appends the four bytes low first, the order ReadInt32 reads.
void WriteInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// No real names or settings file comes near this; a larger one is read only this far.
constexpr std::size_t kTextFileLimit = 1 << 20;

// The file's bytes, or nothing (the defaults) when it is missing or no usable file; the latter
// gets a line in `notices`.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::size_t limit, std::vector<std::string>& notices) {
    platform::ConfigFileRead read = platform::ReadConfigFile(path, limit);
    switch (read.outcome) {
        case platform::ConfigFileRead::Outcome::Read: return std::move(read.bytes);
        case platform::ConfigFileRead::Outcome::Ignored:
            notices.push_back("Ignored " + path.string() + ": " + read.reason);
            return std::nullopt;
        // A missing file gives no notice, and the current values stay.
        case platform::ConfigFileRead::Outcome::Missing: break;
    }
    return std::nullopt;
}

// The names that stay with the stations of `table`: those it places within a degree of where
// the name stood, now at the table's place.
std::vector<PlacedName> NamesKeptBy(const std::vector<PlacedName>& names, const SystemTable& table) {
    // For each name, only the first record with the same id is checked. A name with no such
    // record, or whose record lies a degree or more away in either direction, is dropped.
    std::vector<PlacedName> kept;
    for (const PlacedName& n : names) {
        for (int r = 0; r < table.RecordsInUse(); ++r) {
            const StationRecord& rec = table.records[static_cast<std::size_t>(r)];
            if (rec.id != n.id) continue;
            const double latitude = CodedAngleDegrees(static_cast<std::uint32_t>(rec.latitude));
            const double longitude = CodedAngleDegrees(static_cast<std::uint32_t>(rec.longitude));
            // The longitude difference is taken modulo 360 so stations on both sides of the date
            // line compare as close. For example, 179.5 and -179.8 differ by 0.7.
            const double east = std::fabs(std::remainder(longitude - n.longitude, 360.0));
            if (std::fabs(latitude - n.latitude) < 1.0 && east < 1.0)
                kept.push_back(PlacedName{n.id, n.name, latitude, longitude});
            break;
        }
    }
    return kept;
}

}  // namespace

// A record count outside 0..kSystemTableStations, as a file or packet may hold, is clamped so that
// loops over the records stay within the array.
int SystemTable::RecordsInUse() const { return std::clamp(recordCount, 0, kSystemTableStations); }

// Indexed by station id; ids 0 and 10 read UNKNOWN.
StationNameTable DefaultStationNames() {
    return {"UNKNOWN",
            "SAN FRANCISCO - CALIFORNIA",
            "MOLOKAI - HAWAII",
            "REYKJAVIK - ICELAND",
            "RIVERHEAD - NEW YORK",
            "AUCKLAND - NEW ZEALAND",
            "HAT YAI - THAILAND",
            "SHANNON - IRELAND",
            "JOHANNESBURG - SOUTH AFRICA",
            "BARROW - ALASKA",
            "UNKNOWN",
            "ANNAPOLIS - MARYLAND",
            "ANCHORAGE - ALASKA",
            "SANTA CRUZ - BOLIVIA",
            "KRASNOYARSK - RUSSIA",
            "AL MUHARRAQ - BAHRAIN",
            "AGANA - GUAM"};
}

// Fills every entry in order, one line each, dropping a trailing carriage return. Entries beyond
// the end of the text read UNKNOWN.
StationNameTable ParseStationNames(std::string_view text) {
    StationNameTable names;
    std::size_t pos = 0;
    for (std::string& name : names) {
        if (pos >= text.size()) {
            name = "UNKNOWN";
            continue;
        }
        std::size_t lineEnd = text.find('\n', pos);
        const std::size_t next = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(pos, lineEnd - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kNameLineCharacters) {
            // The rest of a long line names the next station.
            name = std::string(line.substr(0, kNameLineCharacters));
            // pos moves only past the characters taken, so the rest of the line becomes the next
            // name. For example, a 50-character line gives a 39-character name and then an
            // 11-character one.
            pos += kNameLineCharacters;
        } else {
            name = std::string(line);
            pos = next;
        }
    }
    return names;
}

// Input is copied into a zeroed image of the whole file size: missing bytes read as 0 and extra
// bytes are ignored. Every record slot is read, including those beyond recordCount.
SystemTable ParseSystemTable(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> image(kSystemTableFileBytes, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    const std::span<const std::uint8_t> b(image);
    SystemTable table;
    table.packets = ReadInt32(b, 0);
    table.sequence = ReadInt32(b, 4);
    table.version = ReadInt32(b, 8);
    table.recordCount = ReadInt32(b, 12);
    for (std::size_t r = 0; r < kSystemTableStations; ++r) {
        const std::size_t at = kTableHeaderBytes + kRecordBytes * r;
        StationRecord& rec = table.records[r];
        rec.id = ReadInt32(b, at);
        rec.utcSync = ReadInt32(b, at + 4);
        rec.longitude = ReadInt32(b, at + 8);
        rec.latitude = ReadInt32(b, at + 12);
        rec.frequencyCount = ReadInt32(b, at + 16);
        rec.squitterVersion = ReadInt32(b, at + 20);
        for (std::size_t j = 0; j < kStationFrequencies; ++j) {
            rec.frequencies[j].hz = ReadInt32(b, at + 24 + 8 * j);
            rec.frequencies[j].masterFrameSlot = ReadInt32(b, at + 28 + 8 * j);
        }
    }
    return table;
}

// Writes every record, used or not, in the layout ParseSystemTable reads. Equal tables therefore
// give equal bytes, which Load relies on to recognise the shipped table.
std::vector<std::uint8_t> SerializeSystemTable(const SystemTable& table) {
    std::vector<std::uint8_t> out;
    out.reserve(kSystemTableFileBytes);
    WriteInt32(out, table.packets);
    WriteInt32(out, table.sequence);
    WriteInt32(out, table.version);
    WriteInt32(out, table.recordCount);
    for (const StationRecord& rec : table.records) {
        WriteInt32(out, rec.id);
        WriteInt32(out, rec.utcSync);
        WriteInt32(out, rec.longitude);
        WriteInt32(out, rec.latitude);
        WriteInt32(out, rec.frequencyCount);
        WriteInt32(out, rec.squitterVersion);
        for (const StationFrequency& f : rec.frequencies) {
            WriteInt32(out, f.hz);
            WriteInt32(out, f.masterFrameSlot);
        }
    }
    return out;
}

// Each section line starting "[A", "[D" or "[S" is followed by the line holding its value, which
// ends at the first CR or LF. The three checks run in turn on the same line, so a value line
// starting with a later section's prefix is itself taken as that section's header. A line longer
// than 69 characters is split over several reads, and the rest is handled as a line of its own.
Settings ParseSettings(std::string_view text) {
    Settings settings;
    std::size_t pos = 0;
    // One read of at most 69 characters, up to and including a line feed.
    const auto readLine = [&]() -> std::optional<std::string_view> {
        if (pos >= text.size()) return std::nullopt;
        std::size_t end = pos;
        // Stops after a line feed or after 69 characters, whichever comes first.
        while (end < text.size() && end - pos < kSettingsReadCharacters) {
            if (text[end++] == '\n') break;
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        return line;
    };
    const auto value = [](std::string_view line) { return std::string(line.substr(0, line.find_first_of("\r\n"))); };
    while (auto line = readLine()) {
        if (line->starts_with("[A")) {
            line = readLine();
            if (!line) break;
            settings.airmasterLogPath = value(*line);
        }
        if (line->starts_with("[D")) {
            line = readLine();
            if (!line) break;
            settings.ddeServiceName = value(*line);
        }
        if (line->starts_with("[S")) {
            line = readLine();
            if (!line) break;
            settings.stationId = value(*line);
        }
    }
    return settings;
}

StationFrequency DecodeFrequencyEntry(std::span<const std::uint8_t, 4> e) {
    // BCD digits, from the low nibble of e[0] upward: 100 Hz, 1 kHz, 10 kHz, 100 kHz, 1 MHz, then
    // two bits of 10 MHz. For example, bytes 0x21 0x43 0x05 give 5432100 Hz. The low nibble of
    // e[3] is the master frame slot.
    const std::int32_t hz = (e[0] & 15) * 100 + (e[0] >> 4) * 1000 + (e[1] & 15) * 10000 + (e[1] >> 4) * 100000 +
                            (e[2] & 15) * 1000000 + ((e[2] >> 4) & 3) * 10000000;
    return {hz, e[3] & 15};
}

std::string FormatSystemTablePacketHeader(const SystemTablePacket& p) {
    return Format("[SYSTEM TABLE]\r\nNumber of Packets in Table %d\r\nSequence number %d\r\nVersion %.3X\r\n\r\n", p.packets,
                  p.sequence, p.version);
}

std::string StationNameOf(const StationNameTable& names, int id) {
    // Ids outside the name table read UNKNOWN instead of indexing past it.
    if (id < 0 || id >= kNamedStations) return "UNKNOWN";
    return names[static_cast<std::size_t>(id)];
}

// Lists only the records in use. For each it shows the announced frequency count, but only the
// frequencies actually read from the packets, which is fewer when the data ran out.
std::string FormatSystemTable(const ReceivedSystemTable& received, const StationNameTable& names) {
    const SystemTable& t = received.table;
    std::string text = Format("[SYSTEM TABLE]\r\nNumber of Packets in Table %d\r\nVersion %.3X\r\n", t.packets, t.version);
    for (int r = 0; r < t.RecordsInUse(); ++r) {
        const StationRecord& rec = t.records[static_cast<std::size_t>(r)];
        text += "\r\n";
        text += Format("Ground Station ID %d %s ", rec.id, StationNameOf(names, rec.id).c_str());
        text += Format("UTC %s\r\n", rec.utcSync == 1 ? "LOCKED" : "UNLOCKED");
        text += Format("Longitude %s Latitude %s\r\n", FormatLongitudeEW(static_cast<std::uint32_t>(rec.longitude)).c_str(),
                       FormatLatitudeNS(static_cast<std::uint32_t>(rec.latitude)).c_str());
        text += Format("Squitter Version %d\r\n", rec.squitterVersion);
        text += Format("Number of frequencies %d\r\n", rec.frequencyCount);
        const int read = std::clamp(received.frequenciesRead[static_cast<std::size_t>(r)], 0, kStationFrequencies);
        for (int j = 0; j < read; ++j) {
            const StationFrequency& f = rec.frequencies[static_cast<std::size_t>(j)];
            text += Format("Frequency %d Hz Master Frame Slot %d\r\n", f.hz, f.masterFrameSlot);
        }
    }
    text += "\r\n";
    return text;
}

// Starts from the built-in names so that a missing names file leaves them in use.
StationData::StationData() : names_(DefaultStationNames()) {}

std::vector<std::string> StationData::Load(const std::filesystem::path& configs) {
    std::vector<std::string> notices;
    if (const auto names = ReadFile(configs / "kavrik.txt", kTextFileLimit, notices)) names_ = ParseStationNames(*names);
    // A table file of any length up to the limit is accepted, since ParseSystemTable pads a short
    // one. A loaded table counts as matching until MatchTableVersion says otherwise.
    if (const auto table = ReadFile(configs / "kavrik.dat", kSystemTableFileBytes, notices)) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(table->data());
        const SystemTable loaded = ParseSystemTable(std::span(data, table->size()));
        std::lock_guard lock(tableLock_);
        table_ = loaded;
        tableMatches_ = true;
        tableIsShipped_ = false;
    } else {
        // No usable table file: an empty table whose frequencies are never matched.
        std::lock_guard lock(tableLock_);
        table_ = SystemTable{};
        tableMatches_ = false;
        tableIsShipped_ = false;
    }
    {
        std::lock_guard lock(tableLock_);
        // A table whose version is -1 is never replaced here, and Save skips it. Any other table
        // is replaced by the shipped one when it has no records or an older version; the shipped
        // table then starts unmatched.
        const bool none = table_.RecordsInUse() == 0 && table_.version != -1;
        if (shipped_ && (none || (table_.version != -1 && table_.version < shipped_->version))) {
            table_ = *shipped_;
            tableMatches_ = false;
            tableIsShipped_ = true;
        } else if (shipped_ && SerializeSystemTable(table_) == SerializeSystemTable(*shipped_)) {
            // Saved at the last exit: still the shipped table, which any received one replaces.
            tableIsShipped_ = true;
        }
        // Shipped names are placed against whichever table ended up stored; names whose stations
        // are missing or moved drop out.
        placedNames_ = NamesKeptBy(shippedNames_, table_);
    }
    // Settings come last; without a file, the current settings stay.
    if (const auto settings = ReadFile(configs / "kavrik.ini", kTextFileLimit, notices)) settings_ = ParseSettings(*settings);
    return notices;
}

// Only stores the table and names, so Load applies them only when this is called before Load.
void StationData::SetShippedTable(const SystemTable& table, std::vector<PlacedName> names) {
    std::lock_guard lock(tableLock_);
    shipped_ = table;
    shippedNames_ = std::move(names);
}

// Only names that survived placement are returned; for a repeated id, the later entry wins.
std::map<int, std::string> StationData::GroundStationNames() const {
    std::lock_guard lock(tableLock_);
    std::map<int, std::string> names;
    for (const PlacedName& n : placedNames_) names[n.id] = n.name;
    return names;
}

bool StationData::TableIsShipped() const {
    std::lock_guard lock(tableLock_);
    return tableIsShipped_;
}

// Writes the stored table through SaveFileSafely, where an empty reason means success. A version
// -1 table counts as saved without writing, and failure may be null.
bool StationData::Save(const std::filesystem::path& configs, std::string* failure) const {
    const SystemTable table = StoredTable();
    if (table.version == -1) return true;
    const std::vector<std::uint8_t> bytes = SerializeSystemTable(table);
    const std::filesystem::path target = configs / "kavrik.dat";
    const std::string reason = platform::SaveFileSafely(target, bytes);
    if (reason.empty()) return true;
    if (failure) *failure = "System table not saved to " + target.string() + ": " + reason;
    return false;
}

std::string StationData::StationName(int id) const { return StationNameOf(names_, id); }

std::int64_t StationData::StationFrequencyOf(int id, int n) const {
    // Returns the 1-based number itself when the table does not match, n is out of range or no
    // record has the id. Otherwise it returns the Hz of the first record with that id.
    if (!TableMatches() || n < 1 || n > kStationFrequencies) return n;
    std::lock_guard lock(tableLock_);
    for (int r = 0; r < table_.RecordsInUse(); ++r) {
        const StationRecord& rec = table_.records[static_cast<std::size_t>(r)];
        if (rec.id == id) return rec.frequencies[static_cast<std::size_t>(n - 1)].hz;
    }
    return n;
}

// Bit i of the bitmap stands for frequency i+1. Matched values print in kHz, each followed by "
// KHz "; unmatched numbers print in 8-wide fields with no separator. For example, bit 0 holding
// 8977000 Hz gives "    8977 KHz ".
std::string StationData::FrequencyList(int id, std::uint32_t bitmap) const {
    const bool matches = TableMatches();
    std::string text;
    for (int i = 0; i < kStationFrequencies; ++i) {
        if ((bitmap >> i & 1u) == 0) continue;
        const auto frequency = static_cast<double>(StationFrequencyOf(id, i + 1));
        text += matches ? Format("%8.0f KHz ", frequency * 0.001) : Format("%8.0f", frequency);
    }
    return text;
}

void StationData::MatchTableVersion(int announcedVersion) {
    std::lock_guard lock(tableLock_);
    // The result decides whether StationFrequencyOf and FrequencyList use the stored table.
    tableMatches_ = announcedVersion == table_.version;
}

int StationData::StoredTableVersion() const {
    std::lock_guard lock(tableLock_);
    return table_.version;
}

SystemTable StationData::StoredTable() const {
    // Returns a copy so callers can use it without holding the lock.
    std::lock_guard lock(tableLock_);
    return table_;
}

std::optional<SystemTablePacket> StationData::AcceptSystemTablePacket(std::span<const std::uint8_t> content) {
    // Uses the member assembly; the other overload lets a caller keep its own.
    return AcceptSystemTablePacket(content, assembly_);
}

std::optional<SystemTablePacket> StationData::AcceptSystemTablePacket(std::span<const std::uint8_t> c,
                                                                      SystemTableAssembly& assembly) {
    // Byte 0 holds the sequence in its low nibble and the packet count minus one in its high
    // nibble. The 12-bit version comes from the high nibble of byte 1 and all of byte 2, and data
    // starts at byte 3. For example, c[0] = 0x21 is packet 1 of 3.
    if (c.size() < 3) return std::nullopt;
    std::vector<std::uint8_t>& gathered = assembly.bytes;
    int& expected = assembly.expectedSequence;
    SystemTablePacket packet;
    packet.sequence = c[0] & 15;
    packet.packets = (c[0] >> 4) + 1;
    packet.version = (c[1] >> 4) + c[2] * 16;

    // Sequence 0 restarts the assembly and drops anything gathered.
    if (packet.sequence == 0) {
        expected = 0;
        gathered.clear();
    }
    // Only the expected packet adds its data, capped at kSystemTableAccumulation bytes. A repeated
    // or skipped packet adds nothing but is still returned.
    if (packet.sequence == expected) {
        const std::span<const std::uint8_t> data = c.subspan(3);
        const std::size_t room = kSystemTableAccumulation - gathered.size();
        gathered.insert(gathered.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(room, data.size())));
        ++expected;
    }
    // Completes once the expected sequence reaches the current packet's count. For example, with 3
    // packets, expected is 3 after sequences 0, 1 and 2.
    if (expected < packet.packets) return packet;

    ReceivedSystemTable received;
    SystemTable& t = received.table;
    t.packets = packet.packets;
    t.sequence = packet.sequence;
    t.version = packet.version;
    // A unit that starts inside the filled part is decoded even when it runs past its end; the
    // bytes beyond the fill read as zero, as in an emptied buffer.
    const std::span<const std::uint8_t> data(gathered);
    // Copies up to size bytes from at into a zeroed array; at must be below data.size(), which
    // both loops check.
    const auto unit = [&](std::size_t at, std::size_t size) {
        std::array<std::uint8_t, kStationHeaderBytes> bytes{};
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), std::min(size, data.size() - at), bytes.begin());
        return bytes;
    };
    std::size_t at = 0;
    int count = 0;
    // Records follow back to back until the data ends or the table is full.
    while (at < data.size() && count < kSystemTableStations) {
        StationRecord& rec = t.records[static_cast<std::size_t>(count)];
        const std::array<std::uint8_t, kStationHeaderBytes> h = unit(at, kStationHeaderBytes);
        rec.id = h[0] & 127;
        rec.utcSync = h[0] >> 7;
        // Latitude is the low 20 bits of bytes 1..3 and longitude the high 20 bits of bytes 3..5.
        // Byte 3 is shared: its low nibble goes to latitude and its high nibble to longitude.
        rec.latitude = static_cast<std::int32_t>((h[1] | h[2] << 8 | h[3] << 16) & 0xFFFFF);
        rec.longitude = static_cast<std::int32_t>((h[3] | h[4] << 8 | h[5] << 16) >> 4);
        // Low 3 bits give the squitter version and the high 5 bits the frequency count (0..31).
        rec.squitterVersion = h[6] & 7;
        rec.frequencyCount = h[6] >> 3;
        at += kStationHeaderBytes;
        int j = 0;
        // Stops at the announced count, the array size or the end of the data. frequencyCount
        // keeps the announced value, and frequenciesRead records how many entries were read.
        while (j < rec.frequencyCount && j < kStationFrequencies && at < data.size()) {
            const std::array<std::uint8_t, kStationHeaderBytes> e = unit(at, kFrequencyEntryBytes);
            rec.frequencies[static_cast<std::size_t>(j)] =
                DecodeFrequencyEntry(std::span<const std::uint8_t>(e).first<kFrequencyEntryBytes>());
            at += kFrequencyEntryBytes;
            ++j;
        }
        received.frequenciesRead[static_cast<std::size_t>(count)] = j;
        ++count;
    }
    t.recordCount = count;
    {
        std::lock_guard lock(tableLock_);
        // Replaces the stored table only while that table is the shipped one or the new version is
        // higher; otherwise the packet still carries the completed table. Names are re-placed from
        // the current placed names, so a name once dropped does not return.
        if (tableIsShipped_ || t.version > table_.version) {
            table_ = t;
            tableIsShipped_ = false;
            placedNames_ = NamesKeptBy(placedNames_, table_);
        }
    }
    // -1 matches no sequence, so further packets add nothing until a sequence 0 starts a new
    // table.
    expected = -1;
    packet.completed = received;
    return packet;
}

}  // namespace kavrik::protocol
