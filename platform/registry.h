// The registry as the installer and uninstaller see it: four roots, keys addressed by
// backslash-separated paths, named values of three types.
//
// Key and value names compare without regard to ASCII case and keep the case they were created
// with. A key path is a sequence of non-empty names joined by "\" (at most kMaxKeyDepth names of
// at most kMaxKeyNameLength bytes); the empty path is the root.
// Every operation is atomic: it either happens completely or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrik::platform {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// "HKCR", "HKCU", "HKLM", "HKU" (exact case) to a root; anything else gives nothing.
std::optional<RegistryRoot> RootFromName(std::string_view name);
std::string_view RootName(RegistryRoot root);

enum class RegistryType : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::string data;  // raw bytes, exactly as stored

    // A REG_SZ text; withTerminatingZero adds the zero byte to the stored data.
    static RegistryValue Text(std::string_view text, bool withTerminatingZero);
    static RegistryValue Dword(std::uint32_t value);  // four bytes, little-endian
    static RegistryValue Binary(std::string bytes);

    // The text of a REG_SZ value without a terminating zero (and without anything after one).
    std::optional<std::string> AsText() const;
    // The value read into a 4-byte buffer: only a value of exactly 4 bytes is readable.
    std::optional<std::uint32_t> AsDword() const;

    bool operator==(const RegistryValue&) const = default;
};

enum class CreateKeyResult { Created, Existed, Failed };

class Registry {
public:
    virtual ~Registry() = default;

    virtual bool KeyExists(RegistryRoot root, std::string_view path) = 0;
    // Creates the key and every missing key above it.
    virtual CreateKeyResult CreateKey(RegistryRoot root, std::string_view path) = 0;
    // Deletes the key and its values, only when it has no subkeys.
    virtual bool DeleteKey(RegistryRoot root, std::string_view path) = 0;

    virtual std::optional<RegistryValue> QueryValue(RegistryRoot root, std::string_view path, std::string_view name) = 0;
    // Fails when the key does not exist: values never create keys.
    virtual bool SetValue(RegistryRoot root, std::string_view path, std::string_view name, const RegistryValue& value) = 0;
    virtual bool DeleteValue(RegistryRoot root, std::string_view path, std::string_view name) = 0;

    // Reads one value and writes back what `change` returns (nothing: leave it), in one
    // transaction, so two processes updating the same value lose no update. Fails when the key
    // does not exist; `change` is not called then.
    using ValueChange = std::function<std::optional<RegistryValue>(const std::optional<RegistryValue>& current)>;
    virtual bool UpdateValue(RegistryRoot root, std::string_view path, std::string_view name, const ValueChange& change) = 0;

    // Names as stored, sorted without regard to case. A missing key has none.
    virtual std::vector<std::string> SubKeyNames(RegistryRoot root, std::string_view path) = 0;
    virtual std::vector<std::string> ValueNames(RegistryRoot root, std::string_view path) = 0;
};

// Limits of a key path, as the registry has them.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;

// Splits a key path into its names; nothing when a name is empty or too long, or the path too
// deep.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path);

}  // namespace kavrik::platform
