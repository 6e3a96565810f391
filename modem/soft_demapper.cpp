/*
 * Computes max-log soft bits for one equalised symbol. MeasureSoft scans the scrambler bit's
 * constellation once. It tracks the nearest point and, for each bit position, the largest
 * projection among points with that bit 0 and among points with it 1. ScaleSoft turns the
 * differences into clipped LLRs, and DemapSoft chains the two.
 */
#include "modem/soft_demapper.h"

#include <algorithm>

#include "modem/constellation.h"

namespace kavrik::modem {

SoftMetrics MeasureSoft(Modulation modulation, Cf y, int scramblerBit) {
    const auto points = ConstellationPoints(modulation, scramblerBit & 1);
    const int bits = BitsPerSymbol(modulation);
    // |y - c|^2 = |y|^2 + |c|^2 - 2 y.c with |c| constant: the LLR of a bit is the difference
    // of the best projections with the bit 0 and with the bit 1, times 2 / noise.
    constexpr float kNone = -1e30f;
    // Three slots cover the most bits per symbol (8-PSK); fewer bits use only the first slots.
    float best0[3] = {kNone, kNone, kNone};
    float best1[3] = {kNone, kNone, kNone};
    SoftMetrics metrics;
    float best = kNone;
    for (int k = 0; k < static_cast<int>(points.size()); ++k) {
        const Cf c = points[static_cast<std::size_t>(k)];
        const float m = y.re * c.re + y.im * c.im;
        // Only a strictly larger projection replaces the best, so ties keep the earlier point.
        if (m > best) {
            best = m;
            metrics.decision.point = k;
        }
        for (int b = 0; b < bits; ++b) {
            // Bit b is read most significant first: for 8-PSK, point 5 (binary 101) counts as bit
            // 1, then 0, then 1.
            float& slot = ((k >> (bits - 1 - b)) & 1) ? best1[b] : best0[b];
            slot = std::max(slot, m);
        }
    }
    for (int b = 0; b < bits; ++b) metrics.margin[static_cast<std::size_t>(b)] = best0[b] - best1[b];
    metrics.decision.symbol = points[static_cast<std::size_t>(metrics.decision.point)];
    return metrics;
}

void ScaleSoft(const SoftMetrics& metrics, Modulation modulation, float noise, float* llr) {
    // The floor keeps the scale finite at zero noise: noise 0 gives a scale of 2e6, so any margin
    // above 2e-5 already clips at 40.
    const float scale = 2.0f / std::max(noise, kMinNoiseVariance);
    for (int b = 0; b < BitsPerSymbol(modulation); ++b)
        llr[b] = std::clamp(scale * metrics.margin[static_cast<std::size_t>(b)], -kMaxLlr, kMaxLlr);
}

SoftDecision DemapSoft(Modulation modulation, Cf y, int scramblerBit, float noise, float* llr) {
    const SoftMetrics metrics = MeasureSoft(modulation, y, scramblerBit);
    ScaleSoft(metrics, modulation, noise, llr);
    return metrics.decision;
}

}  // namespace kavrik::modem
