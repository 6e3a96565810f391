// Known bit sequences of the HFDL waveform, first bit first.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kavrik::modem {

namespace detail {
template <std::size_t N>
constexpr std::array<std::uint8_t, N> Bits(std::string_view text) {
    std::array<std::uint8_t, N> bits{};
    for (std::size_t i = 0; i < N; ++i) bits[i] = text[i] == '1' ? 1 : 0;
    return bits;
}
}  // namespace detail

inline constexpr int kSequenceLength = 127;  // A and M
inline constexpr int kModeSequenceLength = 142;
inline constexpr int kProbeLength = 15;
inline constexpr int kProbeRunLength = 135;  // nine probes closing the preamble
inline constexpr int kScramblerLength = 120;
inline constexpr int kPreambleSymbols = 2 * kSequenceLength + kModeSequenceLength + kProbeRunLength;  // 531

// Sequence A: sent twice at the start of every preamble.
inline constexpr auto kSequenceA = detail::Bits<127>(
    "0101101110111100011101000101011100000011110110011000100100111001111100100000100011010101001101101"
    "001010000101100001100101111111");

// Sequence M: cyclically shifted by the mode's shift to form the 142-symbol mode sequence.
inline constexpr auto kSequenceM = detail::Bits<127>(
    "0111011011110100010110010111110001000000110011011000111001110101110000100110000010101011010010010"
    "100111100100011010100001111111");

// Probe sequence P: the 15 known symbols closing every data frame.
inline constexpr auto kProbe = detail::Bits<15>("000100110101111");

// Data scrambler S: one bit per data symbol, running on across the frames of a burst.
inline constexpr auto kScrambler = detail::Bits<120>(
    "000100110001101111000100001001010000111110001100000101011110111111001101011010101110110010011001"
    "011011100010001101101000");

// Cyclic shift of M for each burst mode.
inline constexpr std::array<int, 8> kModeShifts{123, 9, 113, 93, 82, 103, 72, 61};

// Bit j of the mode sequence of `mode` (j = 0..141; entries 127..141 repeat 0..14).
constexpr std::uint8_t ModeSequenceBit(int mode, int j) {
    return kSequenceM[static_cast<std::size_t>(((j % kSequenceLength) + kModeShifts[static_cast<std::size_t>(mode)]) %
                                               kSequenceLength)];
}

}  // namespace kavrik::modem
