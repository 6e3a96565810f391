// Splits a fuzz input into NUL-separated parts, so one input carries names and a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kavrik::fuzz {

// Up to `count` parts before the last one; the last part is the rest of the input.
inline std::vector<std::string_view> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() < count) {
        const auto nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        parts.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    parts.push_back(rest);
    return parts;
}

}  // namespace kavrik::fuzz
