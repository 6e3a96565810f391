/*
 * Tests the interleaver's cell-position functions against the reference receiver's stepped walks
 * over a 40-row matrix, whose column count depends on the mode. It checks that the transmit order
 * is a permutation and that interleaving followed by the receiver's deinterleaving restores the
 * coded bits. It also checks that bad modes, indices and lengths are rejected.
 */
#include "tools/synth/interleaver.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

#include "modem/burst_mode.h"
#include "reference_receiver.h"

namespace kavrik::synth {
namespace {

TEST(Interleaver, Mode4WriteCellsFollowTheColumnStep) {
    struct Case {
        int j;
        Cell cell;
    };
    // Mode 4 has 54 columns and a column step of 37. So j = 2 lands on column 74 mod 54 = 20.
    // After row 39, the column gains one extra step before the usual step: 39 + 1 + 37 = 77, and
    // 77 mod 54 = 23.
    const Case cases[] = {{0, {0, 0}}, {1, {1, 37}}, {2, {2, 20}}, {3, {3, 3}}, {39, {39, 39}}, {40, {0, 23}}};
    for (const Case& c : cases) EXPECT_EQ(InterleaverWriteCell(4, c.j), c.cell) << "write " << c.j;
}

TEST(Interleaver, ReadCellsStepRowsByNineAndColumnsEveryFortyReads) {
    // Rows step by 9 mod 40, for example 36 + 9 = 45 → 5. Because 9 and 40 are coprime, 40 reads
    // visit every row before the row returns to 0 and the column advances.
    const int rows[] = {0, 9, 18, 27, 36, 5, 14, 23, 32, 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(InterleaverReadCell(4, i), (Cell{rows[i], 0})) << "read " << i;
    EXPECT_EQ(InterleaverReadCell(4, 39), (Cell{31, 0}));
    EXPECT_EQ(InterleaverReadCell(4, 40), (Cell{0, 1}));
    EXPECT_EQ(InterleaverReadCell(4, 41), (Cell{9, 1}));
    // 2159 is the last of the 40 × 54 = 2160 cells.
    EXPECT_EQ(InterleaverReadCell(4, 2159), (Cell{31, 53}));
}

TEST(Interleaver, PositionFunctionsMatchTheReceiversSteppingInEveryMode) {
    for (int mode = 0; mode < modem::kModeCount; ++mode) {
        const std::vector<Cell> writes = testing::SteppedWriteCells(mode);
        const std::vector<Cell> reads = testing::SteppedReadCells(mode);
        std::set<std::pair<int, int>> written;
        for (int j = 0; j < static_cast<int>(writes.size()); ++j) {
            ASSERT_EQ(InterleaverWriteCell(mode, j), writes[static_cast<std::size_t>(j)]) << "mode " << mode << " write " << j;
            ASSERT_EQ(InterleaverReadCell(mode, j), reads[static_cast<std::size_t>(j)]) << "mode " << mode << " read " << j;
            // InterleaverReadIndex must invert the read walk for every read position.
            ASSERT_EQ(InterleaverReadIndex(reads[static_cast<std::size_t>(j)]), j);
            written.insert({writes[static_cast<std::size_t>(j)].row, writes[static_cast<std::size_t>(j)].column});
        }
        // The set has as many entries as there are writes only if no cell was written twice.
        EXPECT_EQ(written.size(), writes.size()) << "mode " << mode << ": every cell written exactly once";
    }
}

TEST(Interleaver, ReceiverWriteThenReadRestoresTheCodedOrderInEveryMode) {
    std::mt19937_64 rng(7);
    for (int mode = 0; mode < modem::kModeCount; ++mode) {
        const int size = modem::kBurstModes[static_cast<std::size_t>(mode)].softBits;
        const std::vector<int> order = TransmitOrder(mode);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> identity(static_cast<std::size_t>(size));
        std::iota(identity.begin(), identity.end(), 0);
        // Sorting the order and comparing it with 0..size−1 proves that each index appears exactly
        // once.
        ASSERT_EQ(sorted, identity) << "mode " << mode << ": transmit order is a permutation";

        std::vector<std::uint8_t> coded(static_cast<std::size_t>(size));
        for (std::uint8_t& b : coded) b = static_cast<std::uint8_t>(rng() & 1u);
        EXPECT_EQ(testing::Deinterleave(mode, Interleave(mode, coded)), coded) << "mode " << mode;
    }
}

TEST(Interleaver, RejectsBadModesIndicesAndLengths) {
    EXPECT_THROW(InterleaverWriteCell(8, 0), std::invalid_argument);
    EXPECT_THROW(InterleaverReadCell(-1, 0), std::invalid_argument);
    // Index 2160 is past mode 4's 2160 cells, and 2159 bits are one short of filling them.
    EXPECT_THROW(InterleaverWriteCell(4, 2160), std::out_of_range);
    EXPECT_THROW(Interleave(4, std::vector<std::uint8_t>(2159)), std::invalid_argument);
}

}  // namespace
}  // namespace kavrik::synth
