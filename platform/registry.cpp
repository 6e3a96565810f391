/*
 * Maps registry roots to and from their short names, builds and reads typed registry values as raw
 * bytes, and splits key paths into their names within the registry's limits. Dword writes and
 * AsDword reads the same little-endian byte order, so a value made by Dword reads back unchanged.
 */
#include "platform/registry.h"

#include <array>

namespace kavrik::platform {

namespace {
// Both lookups below walk this one table, so each root and its name stay paired in both
// directions; the match is exact-case, so "hkcu" gives nothing.
constexpr std::array<std::pair<RegistryRoot, std::string_view>, 4> kRootNames{{
    {RegistryRoot::ClassesRoot, "HKCR"},
    {RegistryRoot::CurrentUser, "HKCU"},
    {RegistryRoot::LocalMachine, "HKLM"},
    {RegistryRoot::Users, "HKU"},
}};
}  // namespace

std::optional<RegistryRoot> RootFromName(std::string_view name) {
    for (const auto& [root, text] : kRootNames) {
        if (text == name) return root;
    }
    return std::nullopt;
}

std::string_view RootName(RegistryRoot root) {
    for (const auto& [r, text] : kRootNames) {
        if (r == root) return text;
    }
    // The four listed roots always match above; only an enum value outside them reaches this and
    // gives the empty view.
    return {};
}

RegistryValue RegistryValue::Text(std::string_view text, bool withTerminatingZero) {
    RegistryValue v{RegistryType::String, std::string(text)};
    // Text("ab", true) stores the three bytes 'a', 'b', '\0'; AsText still returns "ab".
    if (withTerminatingZero) v.data.push_back('\0');
    return v;
}

RegistryValue RegistryValue::Dword(std::uint32_t value) {
    std::string bytes(4, '\0');
    // Byte i holds bits 8i to 8i+7, so 0x01020304 becomes the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return {RegistryType::Dword, bytes};
}

RegistryValue RegistryValue::Binary(std::string bytes) { return {RegistryType::Binary, std::move(bytes)}; }

std::optional<std::string> RegistryValue::AsText() const {
    if (type != RegistryType::String) return std::nullopt;
    // With no zero byte, find gives npos and substr(0, npos) keeps the whole data.
    return data.substr(0, data.find('\0'));
}

std::optional<std::uint32_t> RegistryValue::AsDword() const {
    // The type is not looked at: any 4-byte value reads as a number, a Binary one or a
    // three-character Text stored with its zero included.
    if (data.size() != 4) return std::nullopt;
    std::uint32_t v = 0;
    // Reading from the last byte down leaves the first byte lowest, which undoes Dword.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
    std::vector<std::string> names;
    // The empty path names the root: an empty list, not a failure.
    if (path.empty()) return names;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A leading, trailing or doubled backslash gives an empty name and fails; the depth test
        // runs before each name is added, so at most kMaxKeyDepth names pass.
        if (name.empty() || name.size() > kMaxKeyNameLength || names.size() == kMaxKeyDepth) return std::nullopt;
        names.emplace_back(name);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return names;
}

}  // namespace kavrik::platform
