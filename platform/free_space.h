// How much room a file system has left for the calling user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kavrik::platform {

class FreeSpaceProbe {
public:
    virtual ~FreeSpaceProbe() = default;
    // Bytes available to the caller on the file system holding `path`; nothing on failure.
    virtual std::optional<std::uint64_t> FreeBytes(const std::string& path) const = 0;
};

// statvfs of the path, or of its nearest existing parent when the path does not exist yet
// (an installation folder usually does not).
class StatvfsFreeSpace final : public FreeSpaceProbe {
public:
    std::optional<std::uint64_t> FreeBytes(const std::string& path) const override;
};

}  // namespace kavrik::platform
