// PSK constellations of the data symbols, amplitude 0.1, Gray-coded point indices.
// Table s = 1 is the negation of table s = 0 (s being the symbol's scrambler bit).
#pragma once

#include <array>
#include <span>

#include "modem/burst_mode.h"
#include "modem/complex_sample.h"

namespace kavrik::modem {

inline constexpr float kSymbolAmplitude = 0.1f;
inline constexpr float kDiagonal = 0.07071f;

// Known (preamble and probe) symbol for a bit: 0 -> (+0.1, 0), 1 -> (-0.1, 0).
constexpr Cf KnownSymbol(int bit) { return {bit ? -kSymbolAmplitude : kSymbolAmplitude, 0.0f}; }

inline constexpr std::array<std::array<Cf, 2>, 2> kPsk2Points{{
    {{{0.1f, 0.0f}, {-0.1f, 0.0f}}},
    {{{-0.1f, 0.0f}, {0.1f, 0.0f}}},
}};

inline constexpr std::array<std::array<Cf, 4>, 2> kPsk4Points{{
    {{{0.1f, 0.0f}, {0.0f, 0.1f}, {0.0f, -0.1f}, {-0.1f, 0.0f}}},
    {{{-0.1f, 0.0f}, {0.0f, -0.1f}, {0.0f, 0.1f}, {0.1f, 0.0f}}},
}};

inline constexpr std::array<std::array<Cf, 8>, 2> kPsk8Points{{
    {{{0.1f, 0.0f},
      {kDiagonal, kDiagonal},
      {-kDiagonal, kDiagonal},
      {0.0f, 0.1f},
      {kDiagonal, -kDiagonal},
      {0.0f, -0.1f},
      {-0.1f, 0.0f},
      {-kDiagonal, -kDiagonal}}},
    {{{-0.1f, 0.0f},
      {-kDiagonal, -kDiagonal},
      {kDiagonal, -kDiagonal},
      {0.0f, -0.1f},
      {-kDiagonal, kDiagonal},
      {0.0f, 0.1f},
      {0.1f, 0.0f},
      {kDiagonal, kDiagonal}}},
}};

// The points of a modulation for scrambler bit s (0 or 1).
inline std::span<const Cf> ConstellationPoints(Modulation modulation, int s) {
    switch (modulation) {
        case Modulation::Psk2: return kPsk2Points[static_cast<std::size_t>(s)];
        case Modulation::Psk4: return kPsk4Points[static_cast<std::size_t>(s)];
        case Modulation::Psk8: return kPsk8Points[static_cast<std::size_t>(s)];
    }
    return kPsk2Points[0];
}

}  // namespace kavrik::modem
