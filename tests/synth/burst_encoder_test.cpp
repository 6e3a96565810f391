/*
 * Tests the synthesizer's burst encoder stage by stage, with mode parameters taken from
 * modem::kBurstModes. Payload bytes become bits, the bits are convolutionally coded and repeated
 * to fill the interleaver, and bit groups are mapped onto scrambled constellation points. Symbols
 * are laid out as a 531-symbol preamble followed by frames of 45 symbols, 30 data and 15 probe.
 * The last test checks the whole encoder at once by decoding complete bursts with the reference
 * receiver.
 */
#include "tools/synth/burst_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "modem/constellation.h"
#include "modem/sequences.h"
#include "reference_receiver.h"
#include "tools/synth/random_streams.h"

namespace kavrik::synth {
namespace {

using modem::kBurstModes;

TEST(BurstEncoder, PayloadBitsAreLsbFirstAndZeroPaddedToTheDecodedBitCount) {
    // 0x01 sets bit 0 of byte 0, and 0x82 (binary 10000010) sets bits 1 and 7 of byte 1, which
    // become positions 9 and 15 in least-significant-bit-first order.
    const std::vector<std::uint8_t> two{0x01, 0x82};
    const std::vector<std::uint8_t> bits = PayloadBits(4, two);
    ASSERT_EQ(bits.size(), 1080u);
    std::vector<std::uint8_t> expected(1080, 0);
    expected[0] = 1;
    expected[9] = 1;
    expected[15] = 1;
    EXPECT_EQ(bits, expected);

    // 300 bps: 67 whole bytes, then four bits that are always zero.
    const std::vector<std::uint8_t> ones = PayloadBits(6, std::vector<std::uint8_t>(67, 0xFF));
    // The mode 6 size works out as 67 × 8 = 536 payload bits plus 4 padding bits, giving 540.
    ASSERT_EQ(ones.size(), 540u);
    for (std::size_t i = 0; i < 540; ++i) EXPECT_EQ(ones[i], i < 536 ? 1 : 0) << i;
}

TEST(BurstEncoder, RejectsTooManyBytesAndBadModes) {
    // Mode 6 holds at most 67 bytes, so 68 must throw.
    EXPECT_THROW(PayloadBits(6, std::vector<std::uint8_t>(68)), std::invalid_argument);
    // Mode 0 holds at most 405 bytes, so 406 throws while 405 is accepted below; mode 8 is past
    // the last valid mode, 7.
    EXPECT_THROW(BurstSymbols(0, std::vector<std::uint8_t>(406)), std::invalid_argument);
    EXPECT_THROW(BurstSymbols(8, {}), std::invalid_argument);
    EXPECT_NO_THROW(BurstSymbols(0, std::vector<std::uint8_t>(405, 0xA5)));
}

TEST(BurstEncoder, SingleOneGivesTheGeneratorImpulseResponse) {
    // Octal 133 and 171 read newest tap first: 1011011 and 1111001.
    const std::vector<std::uint8_t> input{1, 0, 0, 0, 0, 0, 0, 0};
    // Each input step emits one bit from each generator, so the 133 and 171 patterns alternate in
    // pairs: (1,1),(0,1),(1,1),(1,1),(0,0),(1,0),(1,1). The eighth pair is zero because the one
    // has left the seven-bit window.
    const std::vector<std::uint8_t> expected{1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0};
    EXPECT_EQ(ConvolutionalEncode(input), expected);
}

TEST(BurstEncoder, CodedBitsFillTheInterleaverAndRepeatAt300Bps) {
    std::mt19937_64 rng(3);
    for (int mode = 0; mode < modem::kModeCount; ++mode) {
        const auto& m = kBurstModes[static_cast<std::size_t>(mode)];
        const std::vector<std::uint8_t> bytes = RandomBytes(static_cast<std::size_t>(m.bytes - 1), rng);
        const std::vector<std::uint8_t> coded = CodedBits(mode, bytes);
        ASSERT_EQ(coded.size(), static_cast<std::size_t>(m.softBits)) << "mode " << mode;
        const std::vector<std::uint8_t> once = ConvolutionalEncode(PayloadBits(mode, bytes));
        // Coded bit i must equal encoded bit i / repetition, so each encoded bit appears
        // repetition times in a row, and the repeated stream exactly fills softBits.
        for (std::size_t i = 0; i < coded.size(); ++i)
            ASSERT_EQ(coded[i], once[i / static_cast<std::size_t>(m.repetition)]) << "mode " << mode << " bit " << i;
        EXPECT_EQ(TransmittedBits(mode, bytes).size(), coded.size());
    }
}

TEST(BurstEncoder, SymbolGroupsTakeTheFirstBitAsMostSignificantAndFollowTheScrambler) {
    // Symbol 0 uses scrambler bit 0 (= 0), symbol 3 uses scrambler bit 3 (= 1).
    ASSERT_EQ(modem::kScrambler[0], 0);
    ASSERT_EQ(modem::kScrambler[3], 1);
    struct Case {
        int mode;
        std::vector<std::uint8_t> firstBits;
        std::size_t point;
    };
    // The first bit is the most significant, so in mode 0 {1,0,0} is point 4 and {0,1,1} is point
    // 3, in mode 2 {1,0} is point 2, and mode 4 uses one bit per symbol.
    const Case cases[] = {{0, {1, 0, 0}, 4}, {0, {0, 1, 1}, 3}, {2, {1, 0}, 2}, {2, {0, 1}, 1}, {4, {1}, 1}};
    for (const Case& c : cases) {
        const auto& m = kBurstModes[static_cast<std::size_t>(c.mode)];
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(m.softBits), 0);
        std::copy(c.firstBits.begin(), c.firstBits.end(), bits.begin());
        // The same group is placed again at symbol 3, so one bit pattern is checked under both
        // scrambler values.
        std::copy(c.firstBits.begin(), c.firstBits.end(), bits.begin() + 3 * m.bitsPerSymbol);
        const std::vector<Cf> symbols = FrameSymbols(c.mode, bits);
        EXPECT_EQ(symbols[0], modem::ConstellationPoints(m.modulation, 0)[c.point]) << "mode " << c.mode;
        EXPECT_EQ(symbols[3], modem::ConstellationPoints(m.modulation, 1)[c.point]) << "mode " << c.mode;
    }
}

TEST(BurstEncoder, AllZeroPayloadGivesScramblerSymbolsBetweenProbes) {
    for (int mode = 0; mode < modem::kModeCount; ++mode) {
        const auto& m = kBurstModes[static_cast<std::size_t>(mode)];
        for (const std::uint8_t bit : TransmittedBits(mode, {})) ASSERT_EQ(bit, 0);
        const std::vector<Cf> symbols = BurstSymbols(mode, {});
        // Burst length is 531 preamble symbols plus 45 symbols per frame.
        ASSERT_EQ(symbols.size(), static_cast<std::size_t>(531 + m.frames * 45));
        ASSERT_EQ(BurstSymbolCount(mode), static_cast<int>(symbols.size()));
        for (int frame = 0; frame < m.frames; ++frame) {
            for (int k = 0; k < 45; ++k) {
                const Cf got = symbols[static_cast<std::size_t>(531 + 45 * frame + k)];
                // Point 0 is +0.1 for scrambler bit 0 and -0.1 for 1: a known symbol of that bit.
                const int bit = k < 30 ? modem::kScrambler[static_cast<std::size_t>((30 * frame + k) % 120)]
                                       : modem::kProbe[static_cast<std::size_t>(k - 30)];
                ASSERT_EQ(got, modem::KnownSymbol(bit)) << "mode " << mode << " frame " << frame << " symbol " << k;
            }
        }
    }
}

// The preamble is laid out as sequence A twice (symbols 0..253), 142 mode-sequence symbols
// (254..395), then nine repeats of the 15-symbol probe (396..530).
TEST(BurstEncoder, PreambleIsTwiceATheModeSequenceAndNineProbes) {
    for (int mode = 0; mode < modem::kModeCount; ++mode) {
        const std::vector<Cf> p = PreambleSymbols(mode);
        ASSERT_EQ(p.size(), 531u);
        for (std::size_t j = 0; j < 127; ++j) {
            EXPECT_EQ(p[j], modem::KnownSymbol(modem::kSequenceA[j]));
            EXPECT_EQ(p[127 + j], modem::KnownSymbol(modem::kSequenceA[j]));
        }
        for (int j = 0; j < 142; ++j)
            EXPECT_EQ(p[static_cast<std::size_t>(254 + j)], modem::KnownSymbol(modem::ModeSequenceBit(mode, j)));
        for (std::size_t j = 0; j < 135; ++j) EXPECT_EQ(p[396 + j], modem::KnownSymbol(modem::kProbe[j % 15]));
    }
}

TEST(BurstEncoder, ReferenceReceiverRecoversRandomPayloadsInEveryMode) {
    std::mt19937_64 rng(11);
    for (int mode = 0; mode < modem::kModeCount; ++mode) {
        const auto& m = kBurstModes[static_cast<std::size_t>(mode)];
        // One byte short of full, so the zero padding ends the code in state 0.
        std::vector<std::uint8_t> bytes = RandomBytes(static_cast<std::size_t>(m.bytes - 1), rng);
        std::vector<std::uint8_t> expected = bytes;
        // The receiver always returns m.bytes bytes, so the zero padding decodes as one trailing
        // zero byte.
        expected.push_back(0);
        EXPECT_EQ(testing::DecodeBurstSymbols(mode, BurstSymbols(mode, bytes)), expected) << "mode " << mode;
    }
}

}  // namespace
}  // namespace kavrik::synth
