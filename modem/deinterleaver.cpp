#include "modem/deinterleaver.h"

namespace kavrik::modem {

void DeinterleaverSetGeometry(Deinterleaver& d, int mode) {
    if (mode < 0 || mode >= kModeCount) return;
    const BurstMode& m = kBurstModes[static_cast<std::size_t>(mode)];
    d.columns = m.columns;
    d.columnStep = m.columnStep;
}

void DeinterleaverRestart(Deinterleaver& d) {
    d.row = 0;
    d.column = 0;
}

void DeinterleaverWrite(Deinterleaver& d, float x) {
    d.matrix[static_cast<std::size_t>(d.row)][static_cast<std::size_t>(d.column)] = x;
    if (++d.row == kDeinterleaverRows) {
        d.row = 0;
        d.column = (d.column + 1) % d.columns;
    }
    d.column = (d.column + d.columnStep) % d.columns;
}

float DeinterleaverRead(Deinterleaver& d) {
    // Reading past the last column (never done by a complete burst) wraps to the start
    // rather than leaving the matrix.
    if (d.column >= kMaxDeinterleaverColumns) d.column = 0;
    const float x = d.matrix[static_cast<std::size_t>(d.row)][static_cast<std::size_t>(d.column)];
    d.row = (d.row + 9) % kDeinterleaverRows;
    if (d.row == 0) ++d.column;
    return x;
}

}  // namespace kavrik::modem
