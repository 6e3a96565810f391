// Reference counts of files shared between products: REG_DWORD values of HKLM
// "SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs", named by the file's full path.
// None of these creates the key.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/registry.h"

namespace kavrik::setupsupport {

// The new count: 1 when the file had none (or an unreadable one), else the old count + 1;
// -1 when the key cannot be opened. A count at its maximum stays there.
std::int64_t SharedDllAddRef(platform::Registry& registry, std::string_view path);

// The new count: the old count - 1, a count of 0 stays 0; -1 when the key cannot be opened
// or the file has no count (nothing is written then).
std::int64_t SharedDllRelease(platform::Registry& registry, std::string_view path);

// Deletes the file's count.
void SharedDllForget(platform::Registry& registry, std::string_view path);

}  // namespace kavrik::setupsupport
