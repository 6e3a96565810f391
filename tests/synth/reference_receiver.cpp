/*
 * Implements a receive side for the tests, built directly from the modem tables: stepped
 * interleaver walks, deinterleaving, hard-decision Viterbi decoding, a symbol-level burst decoder
 * and an audio demodulator. DecodeBurstSymbols chains nearest-point decisions, Deinterleave,
 * dropping of repeated bits and ViterbiDecode, then packs the bits least significant first. It
 * assumes the data frames start right after kPreambleSymbols, with no synchronisation or channel
 * estimation. No function here checks the mode index.
 */
#include "reference_receiver.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "modem/burst_mode.h"
#include "modem/constellation.h"
#include "modem/convolutional_code.h"
#include "modem/sequences.h"
#include "tools/synth/pulse_shaper.h"

namespace kavrik::synth::testing {

using modem::Cf;

// The row advances on every bit. The column advances by columnStep on every bit, plus one more
// whenever the row wraps from 39 back to 0.
std::vector<Cell> SteppedWriteCells(int mode) {
    const modem::BurstMode& m = modem::kBurstModes[static_cast<std::size_t>(mode)];
    std::vector<Cell> cells;
    int row = 0, col = 0;
    for (int j = 0; j < m.softBits; ++j) {
        cells.push_back({row, col});
        row += 1;
        if (row == 40) {
            row = 0;
            col = (col + 1) % m.columns;
        }
        // This step also runs right after a wrap, so a wrap moves the column by 1 + columnStep in
        // total.
        col = (col + m.columnStep) % m.columns;
    }
    return cells;
}

// Rows step by 9 mod 40, and the column advances each time the row returns to 0, which is every 40
// reads.
std::vector<Cell> SteppedReadCells(int mode) {
    const modem::BurstMode& m = modem::kBurstModes[static_cast<std::size_t>(mode)];
    std::vector<Cell> cells;
    int row = 0, col = 0;
    for (int i = 0; i < m.softBits; ++i) {
        cells.push_back({row, col});
        row = (row + 9) % 40;
        if (row == 0) col += 1;
    }
    return cells;
}

std::vector<std::uint8_t> Deinterleave(int mode, std::span<const std::uint8_t> received) {
    const modem::BurstMode& m = modem::kBurstModes[static_cast<std::size_t>(mode)];
    // Cells start at 0xFF, so any cell not reached by a short input reads back as 0xFF.
    std::vector<std::vector<std::uint8_t>> matrix(40, std::vector<std::uint8_t>(static_cast<std::size_t>(m.columns), 0xFF));
    const std::vector<Cell> writes = SteppedWriteCells(mode);
    for (std::size_t j = 0; j < received.size(); ++j)
        matrix[static_cast<std::size_t>(writes[j].row)][static_cast<std::size_t>(writes[j].column)] = received[j];
    std::vector<std::uint8_t> decoded;
    for (const Cell& c : SteppedReadCells(mode))
        decoded.push_back(matrix[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.column)]);
    return decoded;
}

// Hard-decision Viterbi decoding with a Hamming metric over coded pairs. It stores one predecessor
// per state per step and traces back from state 0, so the input must end in state 0. An odd
// trailing bit is ignored.
std::vector<std::uint8_t> ViterbiDecode(std::span<const std::uint8_t> coded) {
    constexpr int kStates = modem::kCodeStates;
    // Half of INT_MAX lets a branch metric be added to any reachable metric without overflow.
    constexpr int kUnreached = std::numeric_limits<int>::max() / 2;
    const std::size_t steps = coded.size() / 2;
    std::array<int, kStates> metric{};
    metric.fill(kUnreached);
    metric[0] = 0;
    std::vector<std::array<std::uint8_t, kStates>> from(steps);
    for (std::size_t t = 0; t < steps; ++t) {
        std::array<int, kStates> next{};
        next.fill(kUnreached);
        for (unsigned p = 0; p < kStates; ++p) {
            if (metric[p] >= kUnreached) continue;
            for (unsigned b = 0; b < 2; ++b) {
                const modem::CodedPair c = modem::EncodeBit(p, b);
                const unsigned s = modem::NextState(p, b);
                // Each branch costs 0, 1 or 2, one for each of the two coded bits that disagrees.
                const int m = metric[p] + (c.first != coded[2 * t]) + (c.second != coded[2 * t + 1]);
                // The strict comparison keeps the first survivor found, that is the lower
                // predecessor state, on ties.
                if (m < next[s]) {
                    next[s] = m;
                    from[t][s] = static_cast<std::uint8_t>(p);
                }
            }
        }
        metric = next;
    }
    std::vector<std::uint8_t> bits(steps);
    unsigned state = 0;
    for (std::size_t t = steps; t-- > 0;) {
        bits[t] = static_cast<std::uint8_t>(state >> 5);  // the newest bit of a state is its input
        state = from[t][state];
    }
    return bits;
}

std::vector<std::uint8_t> DecodeBurstSymbols(int mode, std::span<const Cf> symbols) {
    const modem::BurstMode& m = modem::kBurstModes[static_cast<std::size_t>(mode)];
    std::vector<std::uint8_t> received;
    int scrambler = 0;
    for (int frame = 0; frame < m.frames; ++frame) {
        for (int d = 0; d < modem::kDataSymbolsPerFrame; ++d) {
            // d only runs over the 30 data symbols, so the probe symbols of each frame are
            // skipped.
            const Cf x = symbols[static_cast<std::size_t>(modem::kPreambleSymbols + frame * modem::kSymbolsPerFrame + d)];
            const auto points = modem::ConstellationPoints(m.modulation, modem::kScrambler[static_cast<std::size_t>(scrambler)]);
            // The scrambler index runs on across frames and wraps at kScramblerLength, matching
            // the encoder's count of data symbols.
            scrambler = (scrambler + 1) % modem::kScramblerLength;
            std::size_t best = 0;
            for (std::size_t k = 1; k < points.size(); ++k)
                if (modem::Norm(x - points[k]) < modem::Norm(x - points[best])) best = k;
            // The point index is expanded most significant bit first, the same order the encoder
            // uses to group bits.
            for (int b = m.bitsPerSymbol - 1; b >= 0; --b) received.push_back(static_cast<std::uint8_t>((best >> b) & 1u));
        }
    }
    const std::vector<std::uint8_t> coded = Deinterleave(mode, received);
    std::vector<std::uint8_t> once;
    // Only the first copy of each repeated bit is kept.
    for (std::size_t i = 0; i < coded.size(); i += static_cast<std::size_t>(m.repetition)) once.push_back(coded[i]);
    const std::vector<std::uint8_t> bits = ViterbiDecode(once);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m.bytes), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        for (std::size_t k = 0; k < 8; ++k) bytes[i] = static_cast<std::uint8_t>(bytes[i] | (bits[8 * i + k] << k));
    return bytes;
}

// Mixes the audio down from 1440 + offsetHz Hz and applies the shaper's root-raised-cosine as a
// matched filter centred every 4 samples from firstSymbolSample. Samples outside the audio are
// skipped, and the result is divided by gain.
std::vector<Cf> DemodulateSymbols(std::span<const float> audio, std::size_t firstSymbolSample, int symbolCount, double offsetHz,
                                  double gain, double rolloff) {
    const std::vector<float> taps = RootRaisedCosine(rolloff, 4, kDefaultSpanSymbols);
    const auto half = static_cast<std::ptrdiff_t>(taps.size() / 2);
    // Mixing frequency in cycles per sample, for example (1440 + 25) / 7200 ≈ 0.2035.
    const double step = (1440.0 + offsetHz) / 7200.0;
    std::vector<Cf> symbols;
    for (int k = 0; k < symbolCount; ++k) {
        const auto centre = static_cast<std::ptrdiff_t>(firstSymbolSample) + 4 * k;
        double re = 0.0, im = 0.0;
        for (std::ptrdiff_t t = -half; t <= half; ++t) {
            const std::ptrdiff_t n = centre + t;
            if (n < 0 || n >= static_cast<std::ptrdiff_t>(audio.size())) continue;
            const double phase = -2.0 * std::numbers::pi * step * static_cast<double>(n);
            // The factor 2 restores the half of the amplitude that a real signal loses when mixed
            // down to one complex side.
            const double w = 2.0 * audio[static_cast<std::size_t>(n)] * taps[static_cast<std::size_t>(t + half)];
            re += w * std::cos(phase);
            im += w * std::sin(phase);
        }
        symbols.push_back({static_cast<float>(re / gain), static_cast<float>(im / gain)});
    }
    return symbols;
}

}  // namespace kavrik::synth::testing
