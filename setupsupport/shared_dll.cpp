/*
 * Keeps reference counts of shared files as DWORD values under the shared-DLL key of the
 * local-machine root. Each count changes through Registry::UpdateValue, whose callback sees the
 * current value and returns either the value to write or nothing. The count is captured inside the
 * callback and returned only when UpdateValue reports success; otherwise the result is -1.
 */
#include "setupsupport/shared_dll.h"

#include <limits>

#include "platform/sqlite_registry.h"

namespace kavrik::setupsupport {

using platform::RegistryRoot;
using platform::RegistryValue;

std::int64_t SharedDllAddRef(platform::Registry& registry, std::string_view path) {
    std::int64_t count = -1;
    const bool done = registry.UpdateValue(RegistryRoot::LocalMachine, platform::kSharedDllsKey, path,
                                           [&](const std::optional<RegistryValue>& current) -> std::optional<RegistryValue> {
                                               // A value that is missing or isn't a DWORD counts as
                                               // no count at all, so AddRef writes 1.
                                               const auto old = current ? current->AsDword() : std::nullopt;
                                               std::uint32_t next = 1;
                                               if (old)
                                                   next = *old == std::numeric_limits<std::uint32_t>::max() ? *old : *old + 1;
                                               count = next;
                                               return RegistryValue::Dword(next);
                                           });
    return done ? count : -1;
}

std::int64_t SharedDllRelease(platform::Registry& registry, std::string_view path) {
    std::int64_t count = -1;
    const bool done = registry.UpdateValue(RegistryRoot::LocalMachine, platform::kSharedDllsKey, path,
                                           [&](const std::optional<RegistryValue>& current) -> std::optional<RegistryValue> {
                                               const auto old = current ? current->AsDword() : std::nullopt;
                                               // With no readable count, nothing is written and
                                               // `count` keeps -1, so the result is -1 even when
                                               // UpdateValue succeeds.
                                               if (!old) return std::nullopt;
                                               count = *old;
                                               // A zero count writes nothing but is still reported
                                               // as 0.
                                               if (*old == 0) return std::nullopt;
                                               count = *old - 1;
                                               return RegistryValue::Dword(*old - 1);
                                           });
    return done ? count : -1;
}

void SharedDllForget(platform::Registry& registry, std::string_view path) {
    registry.DeleteValue(RegistryRoot::LocalMachine, platform::kSharedDllsKey, path);
}

}  // namespace kavrik::setupsupport
