// Burst encoder: payload bytes and a burst mode in, the burst's transmit symbols out.
//
// Chain: bytes -> payload bits (bit k of byte i, LSB first, is bit 8i+k; zero padded to the
// mode's decoded-bit count) -> rate-1/2 convolutional code from state 0 (c1, c2 per bit) ->
// repetition (300 bps modes: every coded bit twice in a row) -> interleaver -> PSK symbols
// (first bit of each group is the most significant bit of the point index), scrambled by the
// data scrambler, 30 per frame followed by 15 probe symbols -> preceded by the 531-symbol
// preamble (A, A, the mode sequence, nine probes).
//
// The receiver's decoder traces back from state 0 after the last decoded bit, so the last six
// payload bits should be zero for a clean end. Padding to the mode's byte count provides that
// whenever the payload is shorter than the burst; a payload that fills the burst completely
// (e.g. 405 bytes in mode 0) is encoded as given, and its last few bits may then decode wrongly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "modem/complex_sample.h"
#include "tools/synth/burst_mode_lookup.h"

namespace kavrik::synth {

using modem::Cf;

// Payload bits in decoding order: viterbiSteps bits. Throws std::invalid_argument when more
// bytes are given than the mode carries.
std::vector<std::uint8_t> PayloadBits(int mode, std::span<const std::uint8_t> bytes);

// Rate-1/2 convolutional code from state 0: two coded bits (c1, c2) per input bit.
std::vector<std::uint8_t> ConvolutionalEncode(std::span<const std::uint8_t> bits);

// Coded bits in decoding order after repetition: exactly softBits bits.
std::vector<std::uint8_t> CodedBits(int mode, std::span<const std::uint8_t> bytes);

// Coded bits in transmit order (after the interleaver): exactly softBits bits.
std::vector<std::uint8_t> TransmittedBits(int mode, std::span<const std::uint8_t> bytes);

// The 531 preamble symbols of a mode.
std::vector<Cf> PreambleSymbols(int mode);

// The frames of a burst (frames * 45 symbols) from its softBits transmitted coded bits.
std::vector<Cf> FrameSymbols(int mode, std::span<const std::uint8_t> transmittedBits);

// Symbols of a whole burst: preamble then frames.
std::vector<Cf> BurstSymbols(int mode, std::span<const std::uint8_t> bytes);

// Number of symbols in a burst of the mode: 531 + frames * 45.
int BurstSymbolCount(int mode);

}  // namespace kavrik::synth
