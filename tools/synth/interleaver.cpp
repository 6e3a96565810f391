/*
 * Builds the transmit permutation by pairing the receiver's write walk with its read walk. For
 * each transmit position j, it finds the cell the receiver writes and turns that cell back into
 * the decoding index read from it. TransmitOrder composes InterleaverWriteCell with
 * InterleaverReadIndex, and Interleave applies the result as a gather. The two cell functions
 * check the mode through BurstModeOf and the index against the row count times the mode's columns.
 */
#include "tools/synth/interleaver.h"

#include <stdexcept>
#include <string>

#include "tools/synth/burst_mode_lookup.h"

namespace kavrik::synth {

namespace {

constexpr int kRows = modem::kDeinterleaverRows;
constexpr int kReadRowStep = 9;
// 9 * 9 = 81 = 1 (mod 40): multiplying a read row by 9 gives its position within the column.
constexpr int kReadRowStepInverse = 9;

void CheckIndex(const modem::BurstMode& m, int index) {
    if (index < 0 || index >= kRows * m.columns)
        throw std::out_of_range("interleaver index out of range: " + std::to_string(index));
}

}  // namespace

Cell InterleaverWriteCell(int mode, int j) {
    const modem::BurstMode& m = BurstModeOf(mode);
    CheckIndex(m, j);
    // Each write moves the column by K; each completed column of 40 rows adds one more.
    const long long column = (static_cast<long long>(j) * m.columnStep + j / kRows) % m.columns;
    return {j % kRows, static_cast<int>(column)};
}

Cell InterleaverReadCell(int mode, int i) {
    const modem::BurstMode& m = BurstModeOf(mode);
    CheckIndex(m, i);
    // For example, i = 3 reads row 27 of column 0, and i = 41 reads row 9 of column 1.
    return {(i * kReadRowStep) % kRows, i / kRows};
}

// Undoes the row step: row 27 times 9 is 243, and 243 mod 40 = 3, so cell (27, 0) gives back index
// 3.
int InterleaverReadIndex(Cell cell) { return cell.column * kRows + (cell.row * kReadRowStepInverse) % kRows; }

std::vector<int> TransmitOrder(int mode) {
    const modem::BurstMode& m = BurstModeOf(mode);
    std::vector<int> order(static_cast<std::size_t>(m.softBits));
    for (int j = 0; j < m.softBits; ++j) order[static_cast<std::size_t>(j)] = InterleaverReadIndex(InterleaverWriteCell(mode, j));
    return order;
}

std::vector<std::uint8_t> Interleave(int mode, std::span<const std::uint8_t> coded) {
    const modem::BurstMode& m = BurstModeOf(mode);
    if (coded.size() != static_cast<std::size_t>(m.softBits))
        throw std::invalid_argument("interleaver expects " + std::to_string(m.softBits) + " coded bits, got " +
                                    std::to_string(coded.size()));
    const std::vector<int> order = TransmitOrder(mode);
    std::vector<std::uint8_t> sent(coded.size());
    // Gather: position j carries the coded bit that the receiver will read from the cell it writes
    // j-th.
    for (std::size_t j = 0; j < sent.size(); ++j) sent[j] = coded[static_cast<std::size_t>(order[j])];
    return sent;
}

}  // namespace kavrik::synth
