// The first byte of a dispatch fuzz input picks the display options, one bit each.
#pragma once

#include <cstdint>

#include "protocol/display_options.h"

namespace kavrik::fuzz {

enum OptionBit : std::uint8_t {
    kSpdu = 1, kHex = 2, kPream = 4, kMpdu = 8, kLpdu = 16, kVerb = 32, kHfnpdu = 64, kBdu = 128,
};

inline void ApplyOptionByte(std::uint8_t bits, protocol::DisplayOptions& o) {
    o.spdu = (bits & kSpdu) != 0;
    o.hex = (bits & kHex) != 0;
    o.pream = (bits & kPream) != 0;
    o.mpdu = (bits & kMpdu) != 0;
    o.lpdu = (bits & kLpdu) != 0;
    o.verb = (bits & kVerb) != 0;
    o.hfnpdu = (bits & kHfnpdu) != 0;
    o.bdu = (bits & kBdu) != 0;
}

inline std::uint8_t OptionByte(const protocol::DisplayOptions& o) {
    return static_cast<std::uint8_t>((o.spdu ? kSpdu : 0) | (o.hex ? kHex : 0) | (o.pream ? kPream : 0) |
                                     (o.mpdu ? kMpdu : 0) | (o.lpdu ? kLpdu : 0) | (o.verb ? kVerb : 0) |
                                     (o.hfnpdu ? kHfnpdu : 0) | (o.bdu ? kBdu : 0));
}

}  // namespace kavrik::fuzz
