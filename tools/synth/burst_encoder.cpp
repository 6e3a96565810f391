/*
 * Turns payload bytes into a burst's symbols through a chain of public stages, each calling the
 * one before it: PayloadBits, ConvolutionalEncode, CodedBits for repetition, TransmittedBits for
 * interleaving, then FrameSymbols for mapping. BurstSymbols puts PreambleSymbols in front of the
 * frames. Each stage looks up the mode again instead of receiving it, and takes the sizes it
 * checks from that lookup.
 */
#include "tools/synth/burst_encoder.h"

#include <stdexcept>
#include <string>

#include "modem/constellation.h"
#include "modem/convolutional_code.h"
#include "modem/sequences.h"
#include "tools/synth/burst_mode_lookup.h"
#include "tools/synth/interleaver.h"

namespace kavrik::synth {

std::vector<std::uint8_t> PayloadBits(int mode, std::span<const std::uint8_t> bytes) {
    const modem::BurstMode& m = BurstModeOf(mode);
    if (bytes.size() > static_cast<std::size_t>(m.bytes))
        throw std::invalid_argument("mode " + std::to_string(mode) + " carries at most " + std::to_string(m.bytes) +
                                    " bytes, got " + std::to_string(bytes.size()));
    // Sized to viterbiSteps and zero filled, so every bit past the payload is zero padding.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(m.viterbiSteps), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        for (std::size_t k = 0; k < 8; ++k) bits[8 * i + k] = static_cast<std::uint8_t>((bytes[i] >> k) & 1u);
    return bits;
}

std::vector<std::uint8_t> ConvolutionalEncode(std::span<const std::uint8_t> bits) {
    std::vector<std::uint8_t> coded;
    coded.reserve(2 * bits.size());
    // The encoder starts in state 0, and the state advances only after each bit's coded pair has
    // been taken.
    unsigned state = 0;
    for (const std::uint8_t b : bits) {
        const unsigned bit = b ? 1u : 0u;
        const modem::CodedPair pair = modem::EncodeBit(state, bit);
        coded.push_back(static_cast<std::uint8_t>(pair.first));
        coded.push_back(static_cast<std::uint8_t>(pair.second));
        state = modem::NextState(state, bit);
    }
    return coded;
}

std::vector<std::uint8_t> CodedBits(int mode, std::span<const std::uint8_t> bytes) {
    const modem::BurstMode& m = BurstModeOf(mode);
    const std::vector<std::uint8_t> once = ConvolutionalEncode(PayloadBits(mode, bytes));
    std::vector<std::uint8_t> coded;
    coded.reserve(static_cast<std::size_t>(m.softBits));
    // Each coded bit is repeated m.repetition times in a row; the sequence as a whole is not
    // repeated.
    for (const std::uint8_t c : once)
        for (int r = 0; r < m.repetition; ++r) coded.push_back(c);
    return coded;
}

std::vector<std::uint8_t> TransmittedBits(int mode, std::span<const std::uint8_t> bytes) {
    return Interleave(mode, CodedBits(mode, bytes));
}

std::vector<Cf> PreambleSymbols(int mode) {
    // The mode is looked up only so that an unknown mode is treated as BurstModeOf treats it; the
    // result itself is not needed.
    static_cast<void>(BurstModeOf(mode));
    std::vector<Cf> symbols;
    symbols.reserve(modem::kPreambleSymbols);
    for (int pass = 0; pass < 2; ++pass)
        for (const std::uint8_t bit : modem::kSequenceA) symbols.push_back(modem::KnownSymbol(bit));
    for (int j = 0; j < modem::kModeSequenceLength; ++j) symbols.push_back(modem::KnownSymbol(modem::ModeSequenceBit(mode, j)));
    // The probe run cycles through the probe pattern, restarting it every kProbeLength symbols.
    for (int j = 0; j < modem::kProbeRunLength; ++j)
        symbols.push_back(modem::KnownSymbol(modem::kProbe[static_cast<std::size_t>(j % modem::kProbeLength)]));
    return symbols;
}

std::vector<Cf> FrameSymbols(int mode, std::span<const std::uint8_t> transmittedBits) {
    const modem::BurstMode& m = BurstModeOf(mode);
    // The count must match exactly; having more bits than needed is also rejected.
    if (transmittedBits.size() != static_cast<std::size_t>(m.softBits))
        throw std::invalid_argument("mode " + std::to_string(mode) + " needs " + std::to_string(m.softBits) +
                                    " coded bits, got " + std::to_string(transmittedBits.size()));
    std::vector<Cf> symbols;
    symbols.reserve(static_cast<std::size_t>(m.frames * modem::kSymbolsPerFrame));
    std::size_t bit = 0;
    int scramblerIndex = 0;
    for (int frame = 0; frame < m.frames; ++frame) {
        for (int d = 0; d < modem::kDataSymbolsPerFrame; ++d) {
            std::size_t point = 0;
            // Bits enter the point index most significant first: 1,0,1 at three bits per symbol
            // give point 5.
            for (int b = 0; b < m.bitsPerSymbol; ++b) point = 2 * point + (transmittedBits[bit++] ? 1u : 0u);
            // The scrambler index carries on across frames and wraps at kScramblerLength. Only
            // data symbols advance it, because probes come from KnownSymbol without scrambling.
            const int s = modem::kScrambler[static_cast<std::size_t>(scramblerIndex)];
            symbols.push_back(modem::ConstellationPoints(m.modulation, s)[point]);
            scramblerIndex = (scramblerIndex + 1) % modem::kScramblerLength;
        }
        // Every frame ends with the whole probe after its data symbols.
        for (const std::uint8_t p : modem::kProbe) symbols.push_back(modem::KnownSymbol(p));
    }
    return symbols;
}

std::vector<Cf> BurstSymbols(int mode, std::span<const std::uint8_t> bytes) {
    std::vector<Cf> symbols = PreambleSymbols(mode);
    const std::vector<Cf> frames = FrameSymbols(mode, TransmittedBits(mode, bytes));
    symbols.insert(symbols.end(), frames.begin(), frames.end());
    return symbols;
}

// Counts the symbols without encoding anything, using only the mode's frame count.
int BurstSymbolCount(int mode) { return modem::kPreambleSymbols + BurstModeOf(mode).frames * modem::kSymbolsPerFrame; }

}  // namespace kavrik::synth
