// The names and labels that the formatters of the protocol layers look up in the decoder's
// state (station names, frequencies, aircraft labels, the squitter clock). The decoder
// implements it; tests may give fixed answers.
#pragma once

#include <cstdint>
#include <string>

namespace kavrik::protocol {

class TextLookups {
public:
    virtual ~TextLookups() = default;
    virtual std::string StationName(int id) const = 0;
    virtual std::string FrequencyList(int id, std::uint32_t bitmap) const = 0;
    virtual std::string AircraftLabel(int aircraftId) const = 0;
    virtual std::string AircraftShortLabel(int aircraftId) const = 0;
    virtual std::string ClockText() const = 0;
};

}  // namespace kavrik::protocol
