// The frame check sequence and the shared position and time texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/crc.h"
#include "protocol/shared_texts.h"
#include "protocol/squitter.h"

namespace kavrik::protocol {
namespace {

// The nine ASCII digits, followed by two check bytes stored low byte first.
std::vector<std::uint8_t> Digits(std::uint8_t low, std::uint8_t high) {
    std::vector<std::uint8_t> b{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    b.push_back(low);
    b.push_back(high);
    return b;
}

// 0x906E is the check of 123456789; stored low byte first it passes, and swapped it fails.
TEST(FrameCrc, CheckValueOfTheNineDigits) {
    const auto bytes = Digits(0x6E, 0x90);
    EXPECT_EQ(ComputeFrameCrc(std::span(bytes).first(9)), 0x906E);
    EXPECT_TRUE(CheckFrameCrc(bytes, 9));
    EXPECT_FALSE(CheckFrameCrc(Digits(0x90, 0x6E), 9));
}

// A length of 10 needs bytes 10 and 11, a span cut to 10 lacks the check, and an empty span has
// none. A length of the largest size_t gives false rather than wrapping into a read that passes.
TEST(FrameCrc, NeverReadsBeyondTheBytes) {
    const auto bytes = Digits(0x6E, 0x90);
    EXPECT_FALSE(CheckFrameCrc(bytes, 10));
    EXPECT_FALSE(CheckFrameCrc(std::span(bytes).first(10), 9));
    EXPECT_FALSE(CheckFrameCrc(std::span<const std::uint8_t>(), 0));
    EXPECT_FALSE(CheckFrameCrc(bytes, static_cast<std::size_t>(-1)));
}

// Bit 19 is the sign (S or W) and the low 19 bits hold the magnitude, stored inverted when
// negative. So 0xFFFFF is zero west and 0x80000 is a full 180 west.
TEST(Formatters, CodedAngles) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {FormatDegrees(100000), "34 19 56 "},
        {FormatDegrees(0), "0 0 0 "},
        {FormatLatitudeNS(0), "0 0 0  N "},
        {FormatLongitudeEW(0xFFFFF), "0 0 0  W "},
        {FormatLongitudeEW(0x80000), "180 0 0  W "},
        {FormatLongitudeEW(100000), "34 19 56  E "},
        {FormatLatitudeNS(0x80000 | (0x7FFFF & ~100000u)), "34 19 56  S "},
        // Only the low 20 bits of a code count.
        {FormatLatitudeNS(0xFFF00000u), "0 0 0  N "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// The signed degrees that the JSON output and the map use agree with the text's D M S.
TEST(Formatters, CodedAngleDegreesMatchTheText) {
    struct Case {
        std::uint32_t code;
        double degrees;
    };
    // The magnitude 0x7FFFF is 180 degrees, so a code scales by 180/524287; the 0xFFFFF case is a
    // negative zero.
    const Case cases[] = {
        {0, 0.0},
        {0x7FFFF, 180.0},
        {0x80000, -180.0},
        {0xFFFFF, -0.0},
        {100000, 100000 * 180.0 / 524287.0},
        {0x80000 | (0x7FFFF & ~100000u), -100000 * 180.0 / 524287.0},
        {0xFFF00000u | 100000, 100000 * 180.0 / 524287.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_DOUBLE_EQ(CodedAngleDegrees(c.code), c.degrees);
        const DegreesMinutesSeconds dms = MagnitudeDms(DecodeCodedAngle(c.code).magnitude);
        const std::string text = FormatDegrees(DecodeCodedAngle(c.code).magnitude);
        EXPECT_EQ(text,
                  std::to_string(dms.degrees) + " " + std::to_string(dms.minutes) + " " + std::to_string(dms.seconds) + " ");
    }
}

// Two-second counts double into seconds, and hours are not wrapped: 65535 is 131070 s, or
// 36:24:30, and the largest 32-bit count prints 2386092 hours. FormatClock takes plain seconds and
// is also unwrapped.
TEST(Formatters, TwoSecondTimesAndTheClock) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {FormatTwoSecondTime(0), "00:00:00 "},
        {FormatTwoSecondTime(43199), "23:59:58 "},
        {FormatTwoSecondTime(65535), "36:24:30 "},
        {FormatTwoSecondTime(0xFFFFFFFFu), "2386092:56:30 "},
        {FormatClock(0), "00:00:00"},
        {FormatClock(86368), "23:59:28"},
        {FormatClock(90000), "25:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Each frame index adds 32 s (2699 × 32 = 86368), offsets 12 and 15 add 29 and 36 s, and Tick adds
// one second.
TEST(SquitterClock, SetFromIndexAndOffsetThenTicks) {
    struct Case {
        int index;
        int offset;
        std::int32_t seconds;
    };
    const Case cases[] = {{0, 12, 29}, {2699, 0, 86368}, {0, 0, 0}, {4095, 15, 131076}};
    for (const Case& c : cases) {
        SquitterClock clock;
        clock.Set(c.index, c.offset);
        EXPECT_EQ(clock.Seconds(), c.seconds);
        clock.Tick();
        EXPECT_EQ(clock.Seconds(), c.seconds + 1);
    }
    SquitterClock clock;
    clock.Set(2699, 0);
    EXPECT_EQ(FormatClock(clock.Seconds()), "23:59:28");
}

}  // namespace
}  // namespace kavrik::protocol
