// Block interleaver of the transmit side: the inverse of the receiver's 40-row deinterleaver.
//
// The receiver writes soft values, in the order they arrive, into a 40 x N matrix (N = the
// mode's column count, K = its column step): start at (0, 0); after each write the row
// advances by one, and when it wraps to 0 the column advances by one; then the column always
// advances by K (mod N). It reads in decoding order from (0, 0): the row advances by 9 (mod 40)
// and the column by one each time the row comes back to 0. The i-th cell read carries coded
// bit i, so the j-th bit sent must be the coded bit whose read cell is the j-th written cell.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kavrik::synth {

struct Cell {
    int row = 0;
    int column = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Matrix cell that receives the j-th transmitted coded bit (j = 0 .. 40*N - 1).
Cell InterleaverWriteCell(int mode, int j);

// Matrix cell from which the i-th coded bit is read for decoding (i = 0 .. 40*N - 1).
Cell InterleaverReadCell(int mode, int i);

// Inverse of InterleaverReadCell: the decoding-order index of the bit held in `cell`.
int InterleaverReadIndex(Cell cell);

// order[j] = index (in decoding order) of the coded bit transmitted j-th; size 40*N.
std::vector<int> TransmitOrder(int mode);

// Reorders a mode's softBits coded bits from decoding order into transmit order.
std::vector<std::uint8_t> Interleave(int mode, std::span<const std::uint8_t> coded);

}  // namespace kavrik::synth
