#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "modem/convolutional_code.h"
#include "modem/deinterleaver.h"
#include "modem/viterbi.h"

namespace kavrik::modem {
namespace {

TEST(Deinterleaver, Mode4WritePositions) {
    Deinterleaver d;
    DeinterleaverSetGeometry(d, 4);
    DeinterleaverRestart(d);
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 41; ++i) {
        cells.emplace_back(d.row, d.column);
        DeinterleaverWrite(d, static_cast<float>(i));
    }
    EXPECT_EQ(cells[0], std::make_pair(0, 0));
    EXPECT_EQ(cells[1], std::make_pair(1, 37));
    EXPECT_EQ(cells[2], std::make_pair(2, 20));
    EXPECT_EQ(cells[3], std::make_pair(3, 3));
    EXPECT_EQ(cells[39], std::make_pair(39, 39));
    EXPECT_EQ(cells[40], std::make_pair(0, 23));
}

TEST(Deinterleaver, ReadOrderAndFullCoverageInEveryMode) {
    const int rowOrder[] = {0,  9,  18, 27, 36, 5,  14, 23, 32, 1,  10, 19, 28, 37, 6,  15, 24, 33, 2,  11,
                            20, 29, 38, 7,  16, 25, 34, 3,  12, 21, 30, 39, 8,  17, 26, 35, 4,  13, 22, 31};
    for (int mode = 0; mode < kModeCount; ++mode) {
        Deinterleaver d;
        DeinterleaverSetGeometry(d, mode);
        DeinterleaverRestart(d);
        const int total = kBurstModes[static_cast<std::size_t>(mode)].softBits;
        for (int i = 0; i < total; ++i) DeinterleaverWrite(d, static_cast<float>(i + 1));
        // Every cell written exactly once: the reads return each value once.
        DeinterleaverRestart(d);
        std::vector<int> seen(static_cast<std::size_t>(total + 1), 0);
        for (int i = 0; i < total; ++i) {
            if (i < 41) {
                EXPECT_EQ(d.row, rowOrder[i % 40]);
                EXPECT_EQ(d.column, i / 40);
            }
            const int v = static_cast<int>(DeinterleaverRead(d));
            ASSERT_GE(v, 1);
            ++seen[static_cast<std::size_t>(v)];
        }
        for (int v = 1; v <= total; ++v) ASSERT_EQ(seen[static_cast<std::size_t>(v)], 1) << "mode " << mode;
    }
}

std::vector<float> EncodeToSoft(const std::vector<std::uint8_t>& bits) {
    std::vector<float> soft;
    unsigned state = 0;
    for (auto b : bits) {
        const CodedPair c = EncodeBit(state, b);
        soft.push_back(c.first ? -1.0f : 1.0f);
        soft.push_back(c.second ? -1.0f : 1.0f);
        state = NextState(state, b);
    }
    return soft;
}

TEST(Viterbi, DecodesCoderOutputAndAllPositiveInput) {
    std::mt19937 rng(3);
    std::vector<std::uint8_t> bits(kMaxViterbiSteps);
    for (auto& b : bits) b = static_cast<std::uint8_t>(rng() & 1u);
    for (std::size_t i = bits.size() - 6; i < bits.size(); ++i) bits[i] = 0;
    auto soft = EncodeToSoft(bits);
    // A few wrong soft values are corrected.
    for (std::size_t i = 100; i < soft.size(); i += 97) soft[i] = -soft[i];

    auto v = std::make_unique<ViterbiDecoder>();
    ViterbiReset(*v);
    for (std::size_t i = 0; i < soft.size(); i += 2) ViterbiStep(*v, soft[i], soft[i + 1]);
    std::vector<std::uint8_t> out(bits.size(), 9);
    EXPECT_EQ(ViterbiTraceback(*v, out), kMaxViterbiSteps);
    EXPECT_EQ(out, bits);
    EXPECT_EQ(v->steps, 0);

    ViterbiReset(*v);
    for (int i = 0; i < 540; ++i) ViterbiStep(*v, 1.0f, 1.0f);
    std::vector<std::uint8_t> zeros(540, 9);
    ViterbiTraceback(*v, zeros);
    EXPECT_EQ(zeros, std::vector<std::uint8_t>(540, 0));
}

TEST(Viterbi, TiesGoToTheOddPredecessor) {
    // With no information every comparison ties once state 0's head start has reached all
    // states; the odd predecessor wins those, so the trace-back from state 0 climbs to state 63
    // and stays there: every bit is 1 except the last six. (Ties to the even predecessor would
    // give all zeros.)
    auto v = std::make_unique<ViterbiDecoder>();
    ViterbiReset(*v);
    for (int i = 0; i < 100; ++i) ViterbiStep(*v, 0.0f, 0.0f);
    std::vector<std::uint8_t> bits(100, 9);
    ViterbiTraceback(*v, bits);
    std::vector<std::uint8_t> expected(100, 1);
    for (std::size_t i = 94; i < 100; ++i) expected[i] = 0;
    EXPECT_EQ(bits, expected);
}

// Every instruction-set path keeps the baseline's metrics and survivors bit for bit, ties and
// exact zeros included; both run whatever this machine would choose.
TEST(Viterbi, EveryInstructionSetPathStepsBitForBitAsTheBaseline) {
    if (!SimdPathAvailable(SimdPath::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(29);
    std::normal_distribution<float> noise(0.0f, 1.5f);
    auto baseline = std::make_unique<ViterbiDecoder>();
    auto fast = std::make_unique<ViterbiDecoder>();
    ViterbiReset(*baseline);
    ViterbiReset(*fast);
    for (int i = 0; i < 3000; ++i) {
        // Runs of zeros and of equal values make ties.
        const float s1 = i % 300 < 20 ? 0.0f : noise(rng);
        const float s2 = i % 300 < 40 ? s1 : noise(rng);
        ViterbiStepOn(SimdPath::Baseline, *baseline, s1, s2);
        ViterbiStepOn(SimdPath::Avx2, *fast, s1, s2);
        ASSERT_EQ(baseline->decisions[static_cast<std::size_t>(i)], fast->decisions[static_cast<std::size_t>(i)]) << "step " << i;
    }
    EXPECT_EQ(0, std::memcmp(baseline->metric.data(), fast->metric.data(), sizeof baseline->metric));
}

TEST(Viterbi, CodeTapsAndStateUpdate) {
    // Register 1000000 (new bit 1 into state 0) gives parity 1 for both polynomials.
    EXPECT_EQ(EncodeBit(0, 1).first, 1);
    EXPECT_EQ(EncodeBit(0, 1).second, 1);
    // State bit 5 (register bit 5) feeds only the second polynomial.
    EXPECT_EQ(EncodeBit(32, 0).first, 0);
    EXPECT_EQ(EncodeBit(32, 0).second, 1);
    // State bit 1 (register bit 1) feeds only the first.
    EXPECT_EQ(EncodeBit(2, 0).first, 1);
    EXPECT_EQ(EncodeBit(2, 0).second, 0);
    EXPECT_EQ(NextState(0b000011, 1), 0b100001u);
}

}  // namespace
}  // namespace kavrik::modem
