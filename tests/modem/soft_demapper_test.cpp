#include <gtest/gtest.h>

#include <cmath>

#include "modem/constellation.h"
#include "modem/soft_demapper.h"

namespace kavrik::modem {
namespace {

// The LLRs agree in sign with the point each constellation point is, grow with a smaller noise
// and stay within the clip; a symbol half-way between two points gives the differing bit none.
TEST(SoftDemapper, SignsScaleAndClip) {
    for (const Modulation m : {Modulation::Psk2, Modulation::Psk4, Modulation::Psk8}) {
        const int bits = BitsPerSymbol(m);
        for (int s = 0; s < 2; ++s) {
            const auto points = ConstellationPoints(m, s);
            for (int k = 0; k < static_cast<int>(points.size()); ++k) {
                float loud[3], quiet[3];
                const SoftDecision d = DemapSoft(m, points[static_cast<std::size_t>(k)], s, 0.01f, loud);
                DemapSoft(m, points[static_cast<std::size_t>(k)], s, 1e-9f, quiet);
                EXPECT_EQ(d.point, k);
                for (int b = 0; b < bits; ++b) {
                    const bool one = ((k >> (bits - 1 - b)) & 1) != 0;
                    EXPECT_EQ(loud[b] < 0.0f, one);
                    EXPECT_GT(std::abs(loud[b]), 0.0f);
                    EXPECT_EQ(std::abs(quiet[b]), kMaxLlr);
                }
            }
        }
    }
    float llr[1];
    DemapSoft(Modulation::Psk2, Cf{0.0f, 0.05f}, 0, 0.01f, llr);
    EXPECT_EQ(llr[0], 0.0f);
    // BPSK: 2 |y - c1|^2 - |y - c0|^2 over the noise, i.e. 4 y.c0 / noise.
    DemapSoft(Modulation::Psk2, Cf{0.05f, 0.0f}, 0, 0.02f, llr);
    EXPECT_NEAR(llr[0], 2.0f * 0.1f * 0.05f * 2.0f / 0.02f, 1e-4f);
}

}  // namespace
}  // namespace kavrik::modem
