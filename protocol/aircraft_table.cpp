/*
 * Keeps up to 100 aircraft entries and 100 pending log-ons in fixed arrays, which are searched
 * linearly. Each public operation takes the one mutex before it touches the arrays, and the
 * private helpers assume the mutex is already held. A report finds its entry by flight id,
 * registration or log-on key, or takes a free slot. It then moves the entry to the reporting
 * channel, refreshes its key and id, and lists its first flight id in the window. It also takes
 * over any ICAO address that a log-on confirm left pending under the same key. The window's list
 * positions equal the entries' listIndex values, which are renumbered from zero whenever an entry
 * is deleted.
 */
#include "protocol/aircraft_table.h"

#include "protocol/printf_text.h"
#include "protocol/shared_texts.h"

namespace kavrik::protocol {
namespace {

// Flight ids and registrations are stored and compared by their first 7 characters, so a longer id
// matches its stored, shortened form.
std::string Identity(std::string_view text) { return std::string(text.substr(0, kIdentityCharacters)); }

// The two-argument key is at most 255 * 256 + 254 = 65534, so keys built with this step never
// overlap across channels.
constexpr std::int32_t kChannelKeyStep = 65536;

// Pending log-ons are only ever made with a key.
int ChannelOf(const PendingLogon& p) { return p.logonKey / kChannelKeyStep; }

// An aircraft heard on another channel now: the ids of its old link are no longer its own.
void MoveTo(AircraftEntry& entry, int channel) {
    // Clearing the key and the aircraft id stops key lookups and id labels on the old channel from
    // finding this entry. The caller sets new values when its report has a valid key.
    if (entry.channel == channel) return;
    entry.channel = channel;
    entry.logonKey = -1;
    entry.aircraftId = 0;
}

}  // namespace

std::int32_t LogonKey(int groundStationId, int aircraftId) {
    const int aid = aircraftId & 255;
    // Only the low byte of the aircraft id counts, so id 256 also gives -1. For example, station
    // 0x12 and aircraft 0x34 give 0x1234.
    if (aid == 0 || aid == 255) return -1;
    return (groundStationId & 255) * 256 + aid;
}

std::int32_t LogonKey(int groundStationId, int aircraftId, int channel) {
    const std::int32_t key = LogonKey(groundStationId, aircraftId);
    // For example, channel 2, station 5 and aircraft 3 give 2 * 65536 + 1283 = 132355, and
    // ChannelOf divides this back to 2.
    return key == -1 ? -1 : channel * kChannelKeyStep + key;
}

AircraftTable::AircraftTable(WindowPort& window, FeedPort& feed) : window_(window), feed_(feed) {}

AircraftEntry* AircraftTable::FindByFlightId(std::string_view flightId) {
    if (flightId.empty()) return nullptr;
    for (AircraftEntry& e : entries_) {
        if (e.inUse && !e.flightId.empty() && e.flightId == flightId) return &e;
    }
    return nullptr;
}

AircraftEntry* AircraftTable::FindByRegistration(std::string_view registration) {
    if (registration.empty()) return nullptr;
    for (AircraftEntry& e : entries_) {
        if (e.inUse && !e.registration.empty() && e.registration == registration) return &e;
    }
    return nullptr;
}

AircraftEntry* AircraftTable::FindByKey(std::int32_t key) {
    // -1 is the default key of unused slots, and no valid key is 0, because aircraft id 0 yields
    // -1.
    if (key == 0 || key == -1) return nullptr;
    for (AircraftEntry& e : entries_) {
        if (e.inUse && e.logonKey == key) return &e;
    }
    return nullptr;
}

const AircraftEntry* AircraftTable::FindByAircraftId(int aircraftId, int channel) const {
    // Stored aircraft ids are set only together with a valid key, so ids 0 and 255 are never
    // matched; entries cleared by MoveTo hold 0.
    if (aircraftId == 0 || aircraftId == 255) return nullptr;
    for (const AircraftEntry& e : entries_) {
        if (e.inUse && e.aircraftId == aircraftId && e.channel == channel) return &e;
    }
    return nullptr;
}

// There is no guard for -1, and every unlisted entry in use has listIndex -1, so callers reject -1
// first.
AircraftEntry* AircraftTable::FindByListPosition(int position) {
    for (AircraftEntry& e : entries_) {
        if (e.inUse && e.listIndex == position) return &e;
    }
    return nullptr;
}

PendingLogon* AircraftTable::FindPending(std::int32_t key) {
    if (key == 0 || key == -1) return nullptr;
    for (PendingLogon& p : pending_) {
        if (p.inUse && p.logonKey == key) return &p;
    }
    return nullptr;
}

// Returns null when all 100 slots are in use, and callers then drop the report.
AircraftEntry* AircraftTable::TakeEntry() {
    for (AircraftEntry& e : entries_) {
        if (!e.inUse) {
            e = AircraftEntry{};
            e.inUse = true;
            return &e;
        }
    }
    return nullptr;
}

AircraftEntry* AircraftTable::FindOrTake(std::string_view flightId, std::int32_t key) {
    AircraftEntry* entry = FindByFlightId(flightId);
    if (entry == nullptr) entry = FindByKey(key);
    if (entry == nullptr) entry = TakeEntry();
    return entry;
}

void AircraftTable::ListFlightId(AircraftEntry& entry, std::string_view flightId) {
    // An entry is listed once, under the first flight id learnt for it.
    if (!entry.flightId.empty() || flightId.empty()) return;
    entry.flightId = Identity(flightId);
    // The entry is appended at the end of the window's list; listCount_ equals the number of
    // listed entries, which DeleteAtLocked restores after each removal.
    entry.listIndex = listCount_++;
    window_.AircraftListInsert(entry.listIndex, entry.flightId);
}

void AircraftTable::RecordLogonConfirm(const LinkContext& context) {
    std::lock_guard lock(lock_);
    const std::int32_t key = LogonKey(context.groundStationId, context.aircraftId, context.channel);
    if (key == -1) return;
    if (PendingLogon* p = FindPending(key)) {
        // A repeated confirm replaces the address but keeps the pending slot's age.
        p->icaoAddress = context.icaoAddress;
        return;
    }
    // When all 100 pending slots are in use, the confirm is dropped.
    for (PendingLogon& p : pending_) {
        if (!p.inUse) {
            p = PendingLogon{true, 0, key, context.icaoAddress};
            return;
        }
    }
}

std::uint32_t AircraftTable::IcaoOf(int groundStationId, int aircraftId, int channel) const {
    std::lock_guard lock(lock_);
    const std::int32_t key = LogonKey(groundStationId, aircraftId, channel);
    if (key == -1) return 0;
    // An entry's own address wins. A pending log-on is consulted only when no entry with that key
    // has an address, and its address is returned even if it is 0.
    for (const AircraftEntry& e : entries_) {
        if (e.inUse && e.logonKey == key && e.icaoAddress != 0) return e.icaoAddress;
    }
    for (const PendingLogon& p : pending_) {
        if (p.inUse && p.logonKey == key) return p.icaoAddress;
    }
    return 0;
}

void AircraftTable::RecordPerformance(const LinkContext& context, const PerformanceReport& report) {
    RecordFrequencyData(context, {report.flightId, true, report.longitude, report.latitude, report.time});
}

void AircraftTable::RecordFrequencyData(const LinkContext& context, const FrequencyReport& report) {
    std::lock_guard lock(lock_);
    const std::int32_t key = LogonKey(context.groundStationId, context.aircraftId, context.channel);
    // The key may be -1 here; then only the flight id can find an existing entry.
    AircraftEntry* entry = FindOrTake(Identity(report.flightId), key);
    if (entry == nullptr) return;
    // MoveTo runs before the key is written, so a move to another channel clears the old key, and
    // the lines below set this channel's key.
    MoveTo(*entry, context.channel);
    if (report.hasPosition) {
        entry->longitude = report.longitude;
        entry->latitude = report.latitude;
        entry->time = report.time;
    }
    entry->age = 0;
    entry->positionChanged = true;
    if (key != -1) {
        entry->logonKey = key;
        entry->aircraftId = context.aircraftId;
    }
    ListFlightId(*entry, report.flightId);
    // A pending address is taken only when the entry has none, and that pending slot is then
    // freed; FindPending(-1) finds nothing.
    if (entry->icaoAddress == 0) {
        if (PendingLogon* p = FindPending(key)) {
            entry->icaoAddress = p->icaoAddress;
            *p = PendingLogon{};
        }
    }
    // The entry is published with the lock held, on every report, whether it is listed or not.
    feed_.PublishAircraft(*entry);
}

void AircraftTable::RecordAcarsIdentity(const AcarsIdentity& identity) {
    std::lock_guard lock(lock_);
    const std::int32_t key = LogonKey(identity.groundStationId, identity.aircraftId, identity.channel);
    // Unlike the report paths, this path sets no position, leaves positionChanged alone and
    // publishes nothing to the feed.
    AircraftEntry* entry = FindByFlightId(Identity(identity.flightId));
    if (entry == nullptr) entry = FindByRegistration(Identity(identity.registration));
    if (entry == nullptr) entry = FindByKey(key);
    if (entry == nullptr) entry = TakeEntry();
    if (entry == nullptr) return;
    MoveTo(*entry, identity.channel);
    entry->age = 0;
    if (key != -1) {
        entry->logonKey = key;
        entry->aircraftId = static_cast<std::uint8_t>(identity.aircraftId);
    }
    ListFlightId(*entry, identity.flightId);
    // The registration is overwritten on every message, even with an empty one.
    entry->registration = Identity(identity.registration);
    // Here a pending address replaces any address the entry already has.
    if (PendingLogon* p = FindPending(key)) {
        entry->icaoAddress = p->icaoAddress;
        *p = PendingLogon{};
    }
}

void AircraftTable::Remove(AircraftEntry& entry) {
    // An unlisted entry is just freed, while a listed one goes through DeleteAtLocked so the
    // window's list is rebuilt.
    if (entry.listIndex == -1) {
        entry.inUse = false;
    } else {
        DeleteAtLocked(entry.listIndex);
    }
}

void AircraftTable::Clear() {
    std::lock_guard lock(lock_);
    ClearLocked(true, 0);
}

void AircraftTable::Clear(int channel) {
    std::lock_guard lock(lock_);
    ClearLocked(false, channel);
}

void AircraftTable::ClearLocked(bool all, int channel) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].inUse && (all || entries_[i].channel == channel)) Remove(entries_[i]);
        // Both arrays have kAircraftEntries slots, so one index walks them together.
        if (pending_[i].inUse && (all || ChannelOf(pending_[i]) == channel)) pending_[i] = PendingLogon{};
    }
}

std::string AircraftTable::AircraftLabel(int aircraftId, int channel) const {
    if (aircraftId == 0) return "BRD";
    if (aircraftId == 255) return "LOGON";
    std::lock_guard lock(lock_);
    const AircraftEntry* e = FindByAircraftId(aircraftId, channel);
    if (e != nullptr && !e->flightId.empty()) return e->flightId;
    // For example, id 42 with no known flight id gives 2A.
    return Format("%.2X", aircraftId & 255);
}

std::string AircraftTable::AircraftShortLabel(int aircraftId, int channel) const {
    if (aircraftId == 0) return "";
    if (aircraftId == 255) return "LOGON";
    std::lock_guard lock(lock_);
    const AircraftEntry* e = FindByAircraftId(aircraftId, channel);
    // An entry found without a flight id still gives an empty label.
    if (e != nullptr) return e->flightId;
    return "";
}

void AircraftTable::Age() {
    std::lock_guard lock(lock_);
    AgeLocked(true, 0);
}

void AircraftTable::Age(int channel) {
    std::lock_guard lock(lock_);
    AgeLocked(false, channel);
}

void AircraftTable::AgeLocked(bool all, int channel) {
    for (AircraftEntry& e : entries_) {
        if (!e.inUse || !(all || e.channel == channel)) continue;
        // An entry is removed on the tick that takes its age from 30 to 31. Removal renumbers
        // listIndex values but does not move array slots, so the loop continues safely over the
        // same array.
        if (++e.age > kAgeLimit) Remove(e);
    }
    for (PendingLogon& p : pending_) {
        if (!p.inUse || !(all || ChannelOf(p) == channel)) continue;
        if (++p.age > kAgeLimit) p = PendingLogon{};
    }
}

void AircraftTable::DeleteAt(int listPosition) {
    std::lock_guard lock(lock_);
    DeleteAtLocked(listPosition);
}

void AircraftTable::DeleteAtLocked(int listPosition) {
    if (listPosition == -1) return;
    AircraftEntry* entry = FindByListPosition(listPosition);
    if (entry == nullptr) return;
    // The remaining listed entries are renumbered from 0 in array order and the window's list is
    // rebuilt, so positions stay contiguous: with entries at 0, 1 and 2, deleting 1 leaves
    // positions 0 and 1.
    entry->inUse = false;
    entry->listIndex = -1;
    window_.AircraftListReset();
    listCount_ = 0;
    for (AircraftEntry& e : entries_) {
        // Entries with a flight id are exactly the listed ones, because ListFlightId is the only
        // place that sets the flight id, and it assigns a list index at the same time.
        if (!e.inUse || e.flightId.empty()) continue;
        e.listIndex = listCount_++;
        window_.AircraftListInsert(e.listIndex, e.flightId);
    }
}

std::string FormatAircraftDetails(const AircraftEntry& e) {
    return Format(" UTC %s FLT %s %s ICAO %.6X AID %.2X LAT %s LON %s", FormatTwoSecondTime(e.time).c_str(),
                  e.flightId.empty() ? "??????" : e.flightId.c_str(), e.registration.empty() ? "??????" : e.registration.c_str(),
                  e.icaoAddress, e.aircraftId, FormatLatitudeNS(e.latitude).c_str(), FormatLongitudeEW(e.longitude).c_str());
}

std::string AircraftTable::ShowDetails(int listPosition) {
    std::lock_guard lock(lock_);
    // When nothing is selected, or no entry is at the position, an empty line is returned without
    // touching the window's details.
    if (listPosition == -1) return "";
    const AircraftEntry* e = FindByListPosition(listPosition);
    if (e == nullptr) return "";
    const std::string text = FormatAircraftDetails(*e);
    window_.SetAircraftDetails(text);
    return text;
}

bool AircraftTable::ClearPositionChanges() {
    std::lock_guard lock(lock_);
    bool found = false;
    for (AircraftEntry& e : entries_) {
        if (e.inUse && e.positionChanged) {
            e.positionChanged = false;
            found = true;
        }
    }
    return found;
}

std::array<AircraftEntry, kAircraftEntries> AircraftTable::Entries() const {
    std::lock_guard lock(lock_);
    // The whole array is copied under the lock, so the caller sees one consistent state.
    return entries_;
}

std::array<PendingLogon, kAircraftEntries> AircraftTable::Pending() const {
    std::lock_guard lock(lock_);
    return pending_;
}

}  // namespace kavrik::protocol
