/*
 * Checks and converts the wideband input's option texts. Split breaks a text at commas, and the
 * parsers build on one another: ParseKeyValues gives the pairs for ParseGainElements, and
 * ParseNumber checks each gain and each channel. Every parser reports failure by an empty result
 * plus a one-line reason, and Quoted keeps the input's part of that reason short and printable.
 */
#include "platform/iq/iq_options.h"

#include <charconv>
#include <cmath>

namespace kavrik::iq {

namespace {

// Always gives at least one part: "" gives one empty part, "a,,b" gives "a", "" and "b", and a
// trailing comma gives an empty last part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

// Only spaces and tabs count; other whitespace is let through.
bool HasSpaceAtEnds(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' || text.back() == '\t');
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    // Control bytes and DEL become '?' so that a reason stays on one printable line; at most 60
    // bytes are shown.
    for (const char c : text.substr(0, 60)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (text.size() > 60) out += "...";
    return out + "\"";
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text, std::string& error) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading spaces and no '+', so " 5" and "+5" fail; "inf" and "nan" parse
    // but are turned away by isfinite below.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        error = "not a number: " + Quoted(text);
        return std::nullopt;
    }
    return value;
}

std::optional<KeyValues> ParseKeyValues(std::string_view text, std::string& error) {
    KeyValues pairs;
    if (text.empty()) return pairs;
    for (const std::string_view item : Split(text, ',')) {
        const auto eq = item.find('=');
        const std::string_view key = item.substr(0, eq);
        // The key is the text before the first '=', so "a=b=c" gives key "a" and value "b=c"; an
        // item without '=' fails here, as does the empty item after a trailing comma.
        if (key.empty() || HasSpaceAtEnds(key) || eq == std::string_view::npos) {
            error = "expected KEY=VALUE, got " + Quoted(item);
            return std::nullopt;
        }
        pairs.emplace_back(std::string(key), std::string(item.substr(eq + 1)));
    }
    return pairs;
}

std::optional<std::vector<std::pair<std::string, double>>> ParseGainElements(std::string_view text, std::string& error) {
    std::string why;
    const std::optional<KeyValues> pairs = ParseKeyValues(text, why);
    // An empty text parses as zero pairs, which is refused here, since at least one element is
    // needed.
    if (!pairs || pairs->empty()) {
        error = "gain elements: " + (pairs ? std::string("none given (NAME=DB,...)") : why);
        return std::nullopt;
    }
    std::vector<std::pair<std::string, double>> gains;
    for (const auto& [name, value] : *pairs) {
        const std::optional<double> db = ParseNumber(value, why);
        if (!db) {
            error = "gain element " + Quoted(name) + ": " + why;
            return std::nullopt;
        }
        gains.emplace_back(name, *db);
    }
    return gains;
}

std::optional<std::vector<double>> ParseChannelList(std::string_view text, std::string& error) {
    std::vector<double> channels;
    std::string why;
    for (const std::string_view item : Split(text, ',')) {
        const std::optional<double> khz = ParseNumber(item, why);
        // The negated range test also turns away NaN. An empty text splits into one empty item and
        // fails at ParseNumber.
        if (!khz || !(*khz >= 1.0 && *khz <= 1e7)) {
            error = "channel " + Quoted(item) + ": " + (khz ? "not a frequency in kHz between 1 and 10000000" : why);
            return std::nullopt;
        }
        // kHz to Hz: "8927.5" gives 8927500.
        channels.push_back(*khz * 1000.0);
    }
    return channels;
}

}  // namespace kavrik::iq
