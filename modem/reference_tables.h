// Known symbols of the preamble and probes as complex points (+-0.1, 0), built once.
#pragma once

#include <array>

#include "modem/complex_sample.h"
#include "modem/constellation.h"
#include "modem/sequences.h"

namespace kavrik::modem {

// Reference points for the known preamble and probe sequences, each entry being KnownSymbol
// applied to one known bit.
struct ReferenceTables {
    std::array<Cf, kSequenceLength> RefA{};                        // sequence A
    // One row per burst mode 0..7, each holding the 142 bits that ModeSequenceBit gives for that
    // mode.
    std::array<std::array<Cf, kModeSequenceLength>, 8> RefMode{};  // mode sequences
    // Entry j takes probe bit j mod 15, so the 135 entries repeat the probe exactly nine times.
    std::array<Cf, kProbeRunLength> RefProbeRun{};                 // nine probes
    std::array<Cf, kProbeLength> RefProbe{};                       // one probe
};

// Being constexpr and used to initialise a constexpr variable, this loop runs at compile time, and
// the tables cost nothing at startup.
constexpr ReferenceTables BuildReferenceTables() {
    ReferenceTables t;
    for (std::size_t j = 0; j < t.RefA.size(); ++j) t.RefA[j] = KnownSymbol(kSequenceA[j]);
    for (int m = 0; m < 8; ++m)
        for (int j = 0; j < kModeSequenceLength; ++j)
            t.RefMode[static_cast<std::size_t>(m)][static_cast<std::size_t>(j)] = KnownSymbol(ModeSequenceBit(m, j));
    for (std::size_t j = 0; j < t.RefProbeRun.size(); ++j) t.RefProbeRun[j] = KnownSymbol(kProbe[j % kProbeLength]);
    for (std::size_t j = 0; j < t.RefProbe.size(); ++j) t.RefProbe[j] = KnownSymbol(kProbe[j]);
    return t;
}

inline constexpr ReferenceTables kReferenceTables = BuildReferenceTables();

}  // namespace kavrik::modem
