// Block deinterleaver of 40 rows: soft values are written as the burst's symbols are demapped
// and read back column by column, in decoding order, when the burst is complete.
#pragma once

#include <array>

#include "modem/burst_mode.h"

namespace kavrik::modem {

struct Deinterleaver {
    std::array<std::array<float, kMaxDeinterleaverColumns>, kDeinterleaverRows> matrix{};
    int row = 0;  // shared by writing and reading
    int column = 0;
    int columns = kBurstModes[0].columns;        // N of the current mode
    int columnStep = kBurstModes[0].columnStep;  // K of the current mode
};

// Sets N and K for the mode's geometry.
void DeinterleaverSetGeometry(Deinterleaver& d, int mode);

// Row and column back to the start.
void DeinterleaverRestart(Deinterleaver& d);

// Stores one soft value: row by row, K columns further on each time, one column later per
// cycle of 40 rows.
void DeinterleaverWrite(Deinterleaver& d, float x);

// Returns the next soft value in decoding order: down each column in the row order
// 0, 9, 18, 27, 36, 5, ..., then the next column.
float DeinterleaverRead(Deinterleaver& d);

}  // namespace kavrik::modem
