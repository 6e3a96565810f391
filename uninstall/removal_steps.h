// The single removals the job is made of, over the file system and the registry store.
//
// Linux deletes a file that is in use at once (a running program keeps its copy), so nothing
// is ever left for a restart: DeleteOrSchedule and ScheduleDelete delete now, and a file that
// cannot be deleted is reported to the caller instead of being scheduled.
//
// Removals never go through a symbolic link inside the installation. The folders the
// installation owns (its own folder and the folders setup made) are its roots: the path up to
// the highest root that holds a file is the system's and is resolved as usual, but from that
// root down every folder is opened with O_NOFOLLOW and the last name is removed with unlinkat
// relative to it. A root or a folder below one that has been replaced by a symbolic link, or a
// ".." below a root, stops the removal: the caller lists the path and the reason. A symbolic
// link standing at a recorded file's own place is removed itself, never what it points to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kavrik::uninstall {

// The file's shared count after taking one off (0 stays 0); -1 when the counts cannot be
// opened or the file has none.
std::int64_t DecrementSharedCount(platform::Registry& registry, std::string_view path);

enum class FileRemoval { Deleted, Missing, Failed };

// What became of one removal; `reason` says why a Failed one failed, when more can be said
// than that it did ("a symbolic link stands at ...", the system's error text).
struct Removal {
    FileRemoval result = FileRemoval::Failed;
    std::string reason;
    bool done() const { return result != FileRemoval::Failed; }
};

// The roots of one installation; paths without a root among them are resolved as usual up to
// their folder.
class InstallationTree {
public:
    InstallationTree() = default;
    explicit InstallationTree(std::vector<std::string> roots);

    // Deletes the file now; a file that is not there counts as gone.
    Removal DeleteOrSchedule(const std::string& path) const;
    // Deletes an application file. When that is refused for want of permission, the file's
    // write protection is cleared (u+w) and, when its folder is write-protected, the folder is
    // made writable for the deletion and its mode put back afterwards.
    Removal DeleteApplicationFile(const std::string& path) const;
    // Removes an empty folder; one that is not there counts as removed. A folder that is not
    // empty is reported with a name it holds.
    Removal RemoveFolder(const std::string& path) const;
    // Removes a folder with everything in it, following no symbolic link (a link inside is
    // removed itself, the folder it leads to stays). What stays is reported with the first
    // path that could not be removed and why.
    Removal RemoveFolderTree(const std::string& path) const;

    const std::vector<std::string>& roots() const { return roots_; }

private:
    std::vector<std::string> roots_;  // without trailing "/", the shortest first
};

// The same without roots (only the last name is never followed).
bool DeleteOrSchedule(const std::string& path);
FileRemoval DeleteApplicationFile(const std::string& path);
bool RemoveFolder(const std::string& path);

// Deletes the temporary copy of the uninstaller; it may be running, which does not matter.
void ScheduleDelete(const std::string& path);

// A REGENTRY line "ROOT,key path": deletes the key (when it has no subkeys) unless the root is
// not exactly HKCR, HKCU, HKLM or HKU, the key is top-level, or its last name is SOFTWARE (any
// case). Failures are not reported.
void RemoveRegistryKey(platform::Registry& registry, std::string_view line);

// Whether RemoveRegistryKey would try to delete the key of this line.
bool IsRemovableKeyLine(std::string_view line);

}  // namespace kavrik::uninstall
