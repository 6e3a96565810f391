// The eight HFDL burst modes: data rate and interleaver length, and the sizes that follow.
#pragma once

#include <array>
#include <string_view>

namespace kavrik::modem {

inline constexpr int kModeCount = 8;
inline constexpr int kDeinterleaverRows = 40;
inline constexpr int kMaxDeinterleaverColumns = 378;
inline constexpr int kMaxViterbiSteps = 7560;
inline constexpr int kMaxBurstBytes = 945;
inline constexpr int kDataSymbolsPerFrame = 30;
inline constexpr int kProbeSymbolsPerFrame = 15;
inline constexpr int kSymbolsPerFrame = kDataSymbolsPerFrame + kProbeSymbolsPerFrame;

enum class Modulation { Psk2, Psk4, Psk8 };

struct BurstMode {
    std::string_view text;  // as printed in the preamble report
    Modulation modulation;
    int bitsPerSymbol;  // coded bits carried by one data symbol
    int frames;         // 45-symbol frames in the interleaver block (72 or 168)
    int softBits;       // coded bits (soft values) per burst = 40 x columns
    int columns;        // deinterleaver columns N
    int columnStep;     // deinterleaver column step K
    int repetition;     // 2 for 300 bps (every coded bit sent twice), else 1
    int viterbiSteps;   // decoded bits
    int bytes;          // bytes handed over (incomplete last byte dropped)
};

inline constexpr std::array<BurstMode, kModeCount> kBurstModes{{
    {"1800 bps 1.8 sec Interleaver", Modulation::Psk8, 3, 72, 6480, 162, 145, 1, 3240, 405},
    {"1800 bps 4.2 sec Interleaver", Modulation::Psk8, 3, 168, 15120, 378, 355, 1, 7560, 945},
    {"1200 bps 1.8 sec Interleaver", Modulation::Psk4, 2, 72, 4320, 108, 91, 1, 2160, 270},
    {"1200 bps 4.2 sec Interleaver", Modulation::Psk4, 2, 168, 10080, 252, 229, 1, 5040, 630},
    {"600  bps 1.8 sec Interleaver", Modulation::Psk2, 1, 72, 2160, 54, 37, 1, 1080, 135},
    {"600  bps 4.2 sec Interleaver", Modulation::Psk2, 1, 168, 5040, 126, 103, 1, 2520, 315},
    {"300  bps 1.8 sec Interleaver", Modulation::Psk2, 1, 72, 2160, 54, 37, 2, 540, 67},
    {"300  bps 4.2 sec Interleaver", Modulation::Psk2, 1, 168, 5040, 126, 103, 2, 1260, 157},
}};

// The decoder's figures follow from the interleaver's: one step per two coded bits (each sent
// `repetition` times), and whole bytes of the decoded bits.
constexpr bool ModeFiguresAgree() {
    for (const BurstMode& m : kBurstModes)
        if (m.viterbiSteps * 2 * m.repetition != m.softBits || m.bytes != m.viterbiSteps / 8) return false;
    return true;
}
static_assert(ModeFiguresAgree());

}  // namespace kavrik::modem
