// The aircraft heard on the current ground station: their aircraft id (AID), ICAO address,
// flight id, registration and last position, and the "Aircraft Data" list of flight ids.
// Log-on confirms leave ICAO addresses in a pending table until the aircraft shows up in a
// report. Entries age out after 31 one-minute ticks without news.
//
// The decoders of several channels may share one table (shared_tables.h), so that the window's
// list is one list. A station numbers its aircraft per frequency, so each entry belongs to a
// channel (LinkContext::channel, 0 for a table of one decoder): log-on keys, labels, ageing and
// the clearing on a station change look at one channel only. A flight id or registration is one
// aircraft's wherever it is heard: a report of it on another channel moves its entry there.
//
// Threads: reports, log-ons and clearing come from the capture thread (or threads, one at a
// time); ageing, "Delete" and details from the window thread. Every public operation takes the
// table's lock, one for every decoder sharing it; the window and feed ports are called with it
// held (see ports.h).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/link_context.h"
#include "protocol/ports.h"

namespace kavrik::protocol {

inline constexpr int kAircraftEntries = 100;
inline constexpr int kAgeLimit = 30;                   // removed on the tick that passes it
inline constexpr std::size_t kIdentityCharacters = 7;  // flight id, registration (8 with the NUL)

// (ground-station id & 255) * 256 + (aircraft id & 255), or -1 for aircraft ids 0 and 255.
std::int32_t LogonKey(int groundStationId, int aircraftId);
// The same with the channel above it (channel * 65536 + ...): the key of the one-argument form
// on channel 0, and never the same for two channels.
std::int32_t LogonKey(int groundStationId, int aircraftId, int channel);

struct AircraftEntry {
    std::int32_t logonKey = -1;
    std::string flightId;      // empty until learnt; at most 7 characters
    std::string registration;  // empty until learnt; at most 7 characters
    std::uint32_t icaoAddress = 0;
    std::uint32_t longitude = 0;  // coded angle
    std::uint32_t latitude = 0;   // coded angle
    std::uint32_t time = 0;       // two-second units since 00:00 UTC
    std::uint8_t aircraftId = 0;
    std::int32_t listIndex = -1;  // position in the aircraft list, -1 when not listed
    bool inUse = false;
    std::int32_t age = 0;          // ageing ticks since the last report
    bool positionChanged = false;  // cleared by the map refresh
    std::int32_t channel = 0;      // where it was last heard
};

struct PendingLogon {
    bool inUse = false;
    std::int32_t age = 0;
    std::int32_t logonKey = -1;
    std::uint32_t icaoAddress = 0;
};

// A performance report (its position is always present).
struct PerformanceReport {
    std::string flightId;
    std::uint32_t longitude = 0;
    std::uint32_t latitude = 0;
    std::uint32_t time = 0;
};

// A frequency data report; the position is only used when hasPosition is set.
struct FrequencyReport {
    std::string flightId;
    bool hasPosition = false;
    std::uint32_t longitude = 0;
    std::uint32_t latitude = 0;
    std::uint32_t time = 0;
};

// Identities of a downlink ACARS message.
struct AcarsIdentity {
    int groundStationId = 0;
    int aircraftId = 0;
    std::string flightId;
    std::string registration;
    int channel = 0;
};

// The details line of an entry (" UTC ... FLT ... ICAO ... LAT ... LON ...").
std::string FormatAircraftDetails(const AircraftEntry& entry);

class AircraftTable {
public:
    // The ports must outlive the table.
    AircraftTable(WindowPort& window, FeedPort& feed);

    // Capture thread.
    void RecordLogonConfirm(const LinkContext& context);
    void RecordPerformance(const LinkContext& context, const PerformanceReport& report);
    void RecordFrequencyData(const LinkContext& context, const FrequencyReport& report);
    void RecordAcarsIdentity(const AcarsIdentity& identity);
    // Every entry, or the channel's (its station changed).
    void Clear();
    void Clear(int channel);
    // "BRD", "LOGON", the flight id or the id in hex (the channel's aircraft with that id).
    std::string AircraftLabel(int aircraftId, int channel = 0) const;
    // "", "LOGON" or the flight id.
    std::string AircraftShortLabel(int aircraftId, int channel = 0) const;
    // The ICAO address the station's log-on confirm gave the aircraft id; 0 when none did.
    std::uint32_t IcaoOf(int groundStationId, int aircraftId, int channel = 0) const;

    // Window thread (or a channel's timer): one tick for every entry, or for the channel's.
    void Age();
    void Age(int channel);
    // position -1 (nothing selected) does nothing.
    void DeleteAt(int listPosition);
    // Sets and returns the details line; empty when no aircraft is at the position.
    std::string ShowDetails(int listPosition);
    // Clears positionChanged on every entry in use; true when any was set (the map refresh).
    bool ClearPositionChanges();

    // Copies for inspection, any thread.
    std::array<AircraftEntry, kAircraftEntries> Entries() const;
    std::array<PendingLogon, kAircraftEntries> Pending() const;

private:
    AircraftEntry* FindByFlightId(std::string_view flightId);
    AircraftEntry* FindByRegistration(std::string_view registration);
    AircraftEntry* FindByKey(std::int32_t key);
    const AircraftEntry* FindByAircraftId(int aircraftId, int channel) const;
    AircraftEntry* FindByListPosition(int position);
    PendingLogon* FindPending(std::int32_t key);
    AircraftEntry* TakeEntry();
    AircraftEntry* FindOrTake(std::string_view flightId, std::int32_t key);
    void ListFlightId(AircraftEntry& entry, std::string_view flightId);
    void Remove(AircraftEntry& entry);
    // `all`, or only what belongs to `channel`.
    void ClearLocked(bool all, int channel);
    void AgeLocked(bool all, int channel);
    void DeleteAtLocked(int listPosition);

    WindowPort& window_;
    FeedPort& feed_;
    mutable std::mutex lock_;
    std::array<AircraftEntry, kAircraftEntries> entries_{};
    std::array<PendingLogon, kAircraftEntries> pending_{};
    int listCount_ = 0;
};

}  // namespace kavrik::protocol
