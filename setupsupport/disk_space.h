// Free room for an installation, in kilobytes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/free_space.h"

namespace kavrik::setupsupport {

// Kilobytes free to the caller on the path's file system (1024 bytes each, truncated); 0 when
// the system cannot tell. More than 32 bits can hold gives 0xFFFFFFFF.
std::uint32_t FreeDiskSpaceKB(const platform::FreeSpaceProbe& probe, const std::string& path);

}  // namespace kavrik::setupsupport
