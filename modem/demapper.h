// Symbol demapping: the nearest constellation point for an equalised symbol, taking its
// scrambler bit into account, and one soft value per coded bit for the deinterleaver.
#pragma once

#include "modem/burst_mode.h"
#include "modem/complex_sample.h"
#include "modem/deinterleaver.h"

namespace kavrik::modem {

// The demapper a mode uses: 8-PSK for modes 0-1, 4-PSK for 2-3, 2-PSK for 4-7.
Modulation SelectDemapper(int mode);

// Picks the point k of table s with the largest strictly positive projection y . c_k (ties
// keep the lower k; when none is positive, 2-PSK picks k = s and 4/8-PSK pick k = 0), writes
// one soft value per bit of k, most significant first (-m for a 1, +m for a 0, m being the
// winning projection or 0), subtracts the bits from remainingSoftBits and returns c_k.
Cf Demap(Modulation modulation, Cf y, int s, Deinterleaver& deinterleaver, int& remainingSoftBits);

}  // namespace kavrik::modem
