// The ground-station data and the aircraft table that the decoders of one receiver program
// share, one decoder per channel of a wideband run: a system table or a squitter's frequencies
// heard on one channel serve every channel's text, the window's aircraft list is one list, and
// what is saved at exit is what every channel learnt. Built by the program, before its decoders
// (which refer to it and must not outlive it); a decoder built without one keeps its own.
//
// Threads: each table guards itself with its one lock, whichever decoder or window operation
// calls it (aircraft_table.h, station_data.h).
#pragma once

#include "protocol/aircraft_table.h"
#include "protocol/ports.h"
#include "protocol/station_data.h"

namespace kavrik::protocol {

class SharedTables {
public:
    // The ports (the window's "Aircraft Data" list, the feed) must outlive the tables.
    SharedTables(WindowPort& window, FeedPort& feed) : aircraft_(window, feed) {}
    SharedTables(const SharedTables&) = delete;
    SharedTables& operator=(const SharedTables&) = delete;

    AircraftTable& Aircraft() { return aircraft_; }
    const AircraftTable& Aircraft() const { return aircraft_; }
    StationData& Stations() { return stations_; }
    const StationData& Stations() const { return stations_; }

private:
    AircraftTable aircraft_;
    StationData stations_;
};

}  // namespace kavrik::protocol
