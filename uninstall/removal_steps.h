// The single removals the job is made of, over the file system and the registry store.
//
// Linux deletes a file that is in use at once (a running program keeps its copy), so nothing
// is ever left for a restart: DeleteOrSchedule and ScheduleDelete delete now, and a file that
// cannot be deleted is reported to the caller instead of being scheduled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace kavrik::uninstall {

// The file's shared count after taking one off (0 stays 0); -1 when the counts cannot be
// opened or the file has none.
std::int64_t DecrementSharedCount(platform::Registry& registry, std::string_view path);

// Deletes the file now. True when it is gone (a file that did not exist counts as gone);
// false when it could not be deleted, which the caller reports.
bool DeleteOrSchedule(const std::string& path);

// Deletes the temporary copy of the uninstaller; it may be running, which does not matter.
void ScheduleDelete(const std::string& path);

enum class FileRemoval { Deleted, Missing, Failed };

// Deletes an application file. When that is refused for want of permission, the file's
// write protection is cleared (u+w) and, when its folder is write-protected, the folder is
// made writable for the deletion and its mode put back afterwards.
FileRemoval DeleteApplicationFile(const std::string& path);

// Removes an empty folder; false when it is not empty or cannot be removed.
bool RemoveFolder(const std::string& path);

// A REGENTRY line "ROOT,key path": deletes the key (when it has no subkeys) unless the root is
// not exactly HKCR, HKCU, HKLM or HKU, the key is top-level, or its last name is SOFTWARE (any
// case). Failures are not reported.
void RemoveRegistryKey(platform::Registry& registry, std::string_view line);

// Whether RemoveRegistryKey would try to delete the key of this line.
bool IsRemovableKeyLine(std::string_view line);

}  // namespace kavrik::uninstall
