/*
 * Converts the probe's free byte count to whole kilobytes, or 0 when it is unknown.
 */
#include "setupsupport/disk_space.h"

#include <algorithm>
#include <limits>

namespace kavrik::setupsupport {

std::uint32_t FreeDiskSpaceKB(const platform::FreeSpaceProbe& probe, const std::string& path) {
    const auto bytes = probe.FreeBytes(path);
    if (!bytes) return 0;
    const std::uint64_t kb = *bytes / 1024;
    // Clamps rather than wraps: 8 TiB is 2^33 KB and gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace kavrik::setupsupport
