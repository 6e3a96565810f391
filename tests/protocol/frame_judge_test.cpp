#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checked_payload.h"
#include "modem/burst_mode.h"
#include "pdu_builders.h"
#include "protocol/crc.h"
#include "protocol/frame_judge.h"

// The link layer's verdict on a burst, as the enhanced receiver asks for it.
namespace kavrik::protocol {
namespace {

bool BurstChecks(std::span<const std::uint8_t> burst) { return LinkFrameJudge().BurstChecks(burst); }

void PutCrc(std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    const std::uint16_t c = ComputeFrameCrc(std::span<const std::uint8_t>(b.data() + at, n));
    b[at + n] = static_cast<std::uint8_t>(c & 0xFF);
    b[at + n + 1] = static_cast<std::uint8_t>(c >> 8);
}

// Every mode's checked payload passes; any single flipped bit, or the burst cut short, fails.
TEST(FrameJudge, DownlinkUnitsCheckAndAnyFlippedBitFails) {
    std::mt19937 rng(5);
    for (int mode = 0; mode < modem::kModeCount; ++mode) {
        auto b = modem::testing::CheckedPayload(mode, rng);
        ASSERT_TRUE(BurstChecks(b)) << mode;
        for (std::size_t bit = 0; bit < 8 * (b.size() - 1); bit += 37) {
            auto flipped = b;
            flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
            EXPECT_FALSE(BurstChecks(flipped)) << "mode " << mode << " bit " << bit;
        }
        EXPECT_FALSE(BurstChecks(std::span<const std::uint8_t>(b.data(), b.size() - 3)));
    }
}

TEST(FrameJudge, SquittersUplinksAndShortBursts) {
    std::vector<std::uint8_t> squitter(67, 0x5A);
    squitter[0] = 0x02;  // bit 0 clear: a squitter
    PutCrc(squitter, 0, 64);
    EXPECT_TRUE(BurstChecks(squitter));
    EXPECT_FALSE(BurstChecks(std::span<const std::uint8_t>(squitter.data(), 65)));

    // Uplink: two aircraft called, one LPDU each (lengths 5 and 4).
    std::vector<std::uint8_t> up = {0x11, 0x85, 0x21, 0x10, 0x04, 0x33, 0x10, 0x03, 0, 0};
    PutCrc(up, 0, 8);
    for (int n : {5, 4}) {
        const std::size_t at = up.size();
        up.resize(at + static_cast<std::size_t>(n), 0x77);
        PutCrc(up, at, static_cast<std::size_t>(n) - 2);
    }
    up.push_back(0);
    EXPECT_TRUE(BurstChecks(up));
    up[11] ^= 1;
    EXPECT_FALSE(BurstChecks(up));

    for (const std::vector<std::uint8_t>& b :
         std::vector<std::vector<std::uint8_t>>{{}, {0x01}, {0x03}, {0x3F, 1, 2}, {0x71, 0, 0, 0xF0}})
        EXPECT_FALSE(BurstChecks(b));
}

// The parser decodes eight of a downlink's LPDUs at most; the judge checks every one announced.
TEST(FrameJudge, EveryAnnouncedLpduCounts) {
    pdu::Bytes b = pdu::BuildDownlinkMpdu({}, std::vector<pdu::Bytes>(10, pdu::BuildLpdu(0x6F, pdu::Bytes{0x12})));
    EXPECT_TRUE(BurstChecks(b));
    b.back() ^= 1;  // the tenth LPDU's CRC
    EXPECT_FALSE(BurstChecks(b));
}

}  // namespace
}  // namespace kavrik::protocol
