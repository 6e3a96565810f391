// The first byte of a dispatch fuzz input picks the display options: bit i is option i of the
// option-name table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/display_options.h"

namespace kavrik::fuzz {

inline void ApplyOptionByte(std::uint8_t bits, protocol::DisplayOptions& o) {
    for (std::size_t i = 0; i < protocol::kDisplayOptionNames.size(); ++i) {
        o.*protocol::kDisplayOptionNames[i].flag = ((bits >> i) & 1u) != 0;
    }
}

inline std::uint8_t OptionByte(const protocol::DisplayOptions& o) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < protocol::kDisplayOptionNames.size(); ++i) {
        if (o.*protocol::kDisplayOptionNames[i].flag) bits |= 1u << i;
    }
    return static_cast<std::uint8_t>(bits);
}

}  // namespace kavrik::fuzz
