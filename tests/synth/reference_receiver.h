// A plain, slow receive chain for checking the synthesizer: it undoes each transmit step the
// way the receiver defines it (literal deinterleaver stepping, hard-decision Viterbi decoding
// traced back from state 0), so a burst that survives it is laid out as the receiver expects.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "modem/complex_sample.h"
#include "tools/synth/interleaver.h"

namespace kavrik::synth::testing {

// Cell written by the receiver's deinterleaver for the j-th received bit, by stepping.
std::vector<Cell> SteppedWriteCells(int mode);
// Cell read for the i-th decoded bit, by stepping.
std::vector<Cell> SteppedReadCells(int mode);

// Undoes the interleaver as the receiver does: write in received order, read in decoding order.
std::vector<std::uint8_t> Deinterleave(int mode, std::span<const std::uint8_t> received);

// Hard-decision Viterbi decoding of c1, c2 pairs, traced back from state 0.
std::vector<std::uint8_t> ViterbiDecode(std::span<const std::uint8_t> coded);

// Payload bytes (the mode's byte count) from the burst's symbols (preamble included).
std::vector<std::uint8_t> DecodeBurstSymbols(int mode, std::span<const modem::Cf> symbols);

// Symbols recovered from audio: mix down from 1440 Hz + offset, matched root-raised-cosine
// filter, one sample per symbol from `firstSymbolSample`, divided by `gain`.
std::vector<modem::Cf> DemodulateSymbols(std::span<const float> audio, std::size_t firstSymbolSample, int symbolCount,
                                         double offsetHz, double gain, double rolloff);

}  // namespace kavrik::synth::testing
