/*
 * Decides each equalised symbol against its scrambler bit's constellation table, returning the
 * chosen point and feeding its bits, as signed soft values, into the deinterleaver.
 */
#include "modem/demapper.h"

#include "modem/constellation.h"

namespace kavrik::modem {

Modulation SelectDemapper(int mode) { return kBurstModes[static_cast<std::size_t>(mode & 7)].modulation; }

Cf Demap(Modulation modulation, Cf y, int s, Deinterleaver& deinterleaver, int& remainingSoftBits) {
    const auto points = ConstellationPoints(modulation, s);
    const int bits = modulation == Modulation::Psk8 ? 3 : modulation == Modulation::Psk4 ? 2 : 1;

    float best = 0.0f;
    int chosen = -1;
    for (int k = 0; k < static_cast<int>(points.size()); ++k) {
        const Cf c = points[static_cast<std::size_t>(k)];
        const float m = y.re * c.re + y.im * c.im;
        // Since best starts at zero, only positive projections count; strict comparison keeps the
        // lower k on ties.
        if (m > best) {
            best = m;
            chosen = k;
        }
    }
    if (chosen < 0) chosen = modulation == Modulation::Psk2 ? s : 0;

    // Most significant bit first: 8-PSK k = 5 (101) writes -m, +m, -m.
    for (int bit = bits - 1; bit >= 0; --bit) DeinterleaverWrite(deinterleaver, ((chosen >> bit) & 1) ? -best : best);
    remainingSoftBits -= bits;
    return points[static_cast<std::size_t>(chosen)];
}

}  // namespace kavrik::modem
