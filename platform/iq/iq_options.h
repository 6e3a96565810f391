// Parsers of the wideband input's option texts. Each takes any text and returns its values or
// an empty result with a one-line reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavrik::iq {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// "KEY=VAL,KEY=VAL" (device strings, --device-settings): keys non-empty, without spaces around
// them; values may be empty. An empty text gives no pairs.
std::optional<KeyValues> ParseKeyValues(std::string_view text, std::string& error);

// "NAME=DB,NAME=DB" (--gain-elements): names non-empty, gains finite numbers of dB.
std::optional<std::vector<std::pair<std::string, double>>> ParseGainElements(std::string_view text, std::string& error);

// A whole finite number (--gain, --freq-correction, --freq-offset, --rate), nothing after it.
std::optional<double> ParseNumber(std::string_view text, std::string& error);

// "8912,8927.5,..." in kHz (--channels) into Hz, each between 1 kHz and 10 GHz.
std::optional<std::vector<double>> ParseChannelList(std::string_view text, std::string& error);

}  // namespace kavrik::iq
