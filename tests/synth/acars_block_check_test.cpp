/*
 * Checks the ACARS block check against fixed inputs, then inside each uncorrupted message of a
 * planned traffic run, found by scanning bursts for the FF FF 01 lead-in and the next ETX.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/pdubuild/pdu_builders.h"
#include "tools/synth/traffic.h"

namespace kavrik::synth {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AcarsBlockCheck, IsTheReflectedCcittCrc) {
    constexpr std::string_view kCheck = "123456789";
    const Bytes bytes(kCheck.begin(), kCheck.end());
    EXPECT_EQ(pdu::AcarsBlockCheck(bytes), 0x2189);
    // An empty span is accepted and yields zero.
    EXPECT_EQ(pdu::AcarsBlockCheck({}), 0x0000);
}

// Every ACARS message the traffic mode sends ends ETX, block check (low byte first), padding;
// the block check covers mode to ETX. Bursts corrupted on purpose are left out.
TEST(AcarsBlockCheck, TrafficMessagesCarryIt) {
    int messages = 0;
    for (const TrafficStretch& stretch : PlanTraffic(TrafficOptions{}, 7)) {
        for (const TrafficBurst& burst : stretch.bursts) {
            if (burst.what.find("corrupted") != std::string::npos) continue;
            const Bytes& b = burst.bytes;
            for (std::size_t i = 0; i + 3 < b.size(); ++i) {
                if (b[i] != 0xFF || b[i + 1] != 0xFF || b[i + 2] != 0x01) continue;
                const auto etx = std::find(b.begin() + static_cast<std::ptrdiff_t>(i) + 3, b.end(), std::uint8_t{0x03});
                // ETX must be followed by two check bytes and one padding byte.
                ASSERT_LE(etx + 4, b.end()) << burst.what;
                const std::size_t end = static_cast<std::size_t>(etx - b.begin()) + 1;
                // Lead-in at 0 and ETX at 20 give end 21, so bytes 3 to 20 are checked.
                const std::uint16_t check = pdu::AcarsBlockCheck(std::span(b).subspan(i + 3, end - (i + 3)));
                EXPECT_EQ(b[end], check & 0xFF) << burst.what;
                EXPECT_EQ(b[end + 1], check >> 8) << burst.what;
                EXPECT_EQ(b[end + 2], 0x00) << burst.what;
                ++messages;
                // Resumes scanning after this message's ETX rather than inside its body.
                i = end;
            }
        }
    }
    // Keeps a scan that matches nothing from passing.
    EXPECT_GT(messages, 4);
}

}  // namespace
}  // namespace kavrik::synth
