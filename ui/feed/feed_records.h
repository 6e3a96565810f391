// Texts of the live feed's "Aircraft" item: one record per aircraft update,
// "flight,registration,address,hhmmss,deg,min,sec,E|W,deg,min,sec,N|S;".
#pragma once

#include <cstdint>
#include <string>

#include "protocol/aircraft_table.h"

namespace kavrik::feed {

// A coded angle's magnitude as "degrees,minutes,seconds" (each cut, never rounded).
std::string FormatDms(std::uint32_t magnitude);
// "d,m,s,E" or "d,m,s,W" (bit 19 set: west, magnitude the inverted low 19 bits).
std::string FormatLongitude(std::uint32_t code);
// "d,m,s,N" or "d,m,s,S".
std::string FormatLatitude(std::uint32_t code);
// Two-second units as "hhmmss"; hours are not wrapped at 24.
std::string FormatHhmmss(std::uint32_t time);

// The whole record of an aircraft entry, ending in ";".
std::string AircraftRecord(const protocol::AircraftEntry& entry);

}  // namespace kavrik::feed
