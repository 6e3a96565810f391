/*
 * Checks Demap against a table of cases, and SelectDemapper against each mode's modulation. For
 * each case, Demap must return the expected point from ConstellationPoints(modulation, s). It must
 * also take one unit of the remaining count per soft value and leave those values in the
 * deinterleaver matrix, where they are read back after a restart, sign bit included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modem/constellation.h"
#include "modem/demapper.h"

namespace kavrik::modem {
namespace {

// softValues holds one value per bit of the symbol, and its size is also how far remaining must
// drop.
struct DemapCase {
    const char* name;
    Modulation modulation;
    Cf y;
    int s;
    int expectedPoint;              // index in table s
    std::vector<float> softValues;  // as written, most significant bit first
};

TEST(Demapper, DecisionsTiesAndSoftValues) {
    // m is 0.1 times 0.1; the 2-PSK case at (-0.1, 0.02) expects -m, so its 0.02 imaginary part
    // does not enter the value.
    const float m = 0.1f * 0.1f;
    const std::vector<DemapCase> cases = {
        {"2-PSK on the imaginary axis picks s=0", Modulation::Psk2, {0.0f, 0.1f}, 0, 0, {0.0f}},
        {"2-PSK on the imaginary axis picks s=1", Modulation::Psk2, {0.0f, 0.1f}, 1, 1, {-0.0f}},
        {"2-PSK with s=1 at 0 degrees is point 1", Modulation::Psk2, {0.1f, 0.0f}, 1, 1, {-m}},
        {"2-PSK negative", Modulation::Psk2, {-0.1f, 0.02f}, 0, 1, {-m}},
        {"4-PSK at zero picks point 0", Modulation::Psk4, {0.0f, 0.0f}, 0, 0, {0.0f, 0.0f}},
        {"4-PSK at -90 degrees", Modulation::Psk4, {0.0f, -0.1f}, 0, 2, {-m, m}},
        {"4-PSK exactly between 0 and 90 keeps the lower", Modulation::Psk4, {0.1f, 0.1f}, 0, 0, {m, m}},
        {"8-PSK at 90 degrees is k=3", Modulation::Psk8, {0.0f, 0.1f}, 0, 3, {m, -m, -m}},
        {"8-PSK at zero picks point 0", Modulation::Psk8, {0.0f, 0.0f}, 1, 0, {0.0f, 0.0f, 0.0f}},
        {"8-PSK at -135 degrees with s=1 is k=1",
         Modulation::Psk8,
         {-kDiagonal, -kDiagonal},
         1,
         1,
         {2 * kDiagonal * kDiagonal, 2 * kDiagonal * kDiagonal, -(2 * kDiagonal * kDiagonal)}},
    };
    for (const auto& c : cases) {
        Deinterleaver di;
        DeinterleaverSetGeometry(di, 4);
        int remaining = 100;
        const Cf point = Demap(c.modulation, c.y, c.s, di, remaining);
        EXPECT_EQ(point, ConstellationPoints(c.modulation, c.s)[static_cast<std::size_t>(c.expectedPoint)]) << c.name;
        EXPECT_EQ(remaining, 100 - static_cast<int>(c.softValues.size())) << c.name;
        // The first soft values of a burst go to rows 0, 1, 2 of successive columns.
        DeinterleaverRestart(di);
        for (std::size_t i = 0; i < c.softValues.size(); ++i) {
            // Bit i is read from row i at column (37 i) mod 54, so bit 0 is at column 0, bit 1 at
            // column 37 and bit 2 at column 20.
            const float got = di.matrix[i][static_cast<std::size_t>((37 * i) % 54)];
            EXPECT_FLOAT_EQ(got, c.softValues[i]) << c.name << " bit " << i;
            // EXPECT_FLOAT_EQ treats 0.0 and -0.0 as equal, so the sign is checked on its own; the
            // s=1 imaginary-axis case must give -0.0.
            EXPECT_EQ(std::signbit(got), std::signbit(c.softValues[i])) << c.name << " bit " << i;
        }
    }
}

TEST(Demapper, ModesSelectTheirModulation) {
    const Modulation expected[] = {Modulation::Psk8, Modulation::Psk8, Modulation::Psk4, Modulation::Psk4,
                                   Modulation::Psk2, Modulation::Psk2, Modulation::Psk2, Modulation::Psk2};
    for (int mode = 0; mode < kModeCount; ++mode) EXPECT_EQ(SelectDemapper(mode), expected[mode]);
}

}  // namespace
}  // namespace kavrik::modem
