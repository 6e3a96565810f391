#include "uninstall/removal_steps.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "setupsupport/paths.h"
#include "setupsupport/shared_dll.h"

namespace kavrik::uninstall {

namespace {

constexpr mode_t kOwnerWrite = S_IWUSR;

struct KeyLine {
    platform::RegistryRoot root;
    std::string_view path;
};

std::optional<KeyLine> RemovableKey(std::string_view line) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto root = platform::RootFromName(line.substr(0, comma));
    if (!root) return std::nullopt;
    const std::string_view path = line.substr(comma + 1);
    const auto slash = path.rfind('\\');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    const std::string lastName(path.substr(slash + 1));
    if (strcasecmp(lastName.c_str(), "SOFTWARE") == 0) return std::nullopt;
    return KeyLine{*root, path};
}

// unlink with the folder made writable for the moment, when it is not.
bool UnlinkInProtectedFolder(const std::string& path) {
    const std::string folder = setupsupport::SplitPath(path).folder;
    const std::string dir = folder.empty() ? "." : folder;
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || (info.st_mode & kOwnerWrite) != 0) return false;
    const mode_t mode = info.st_mode & 07777;
    if (chmod(dir.c_str(), mode | kOwnerWrite) != 0) return false;
    const bool deleted = unlink(path.c_str()) == 0 || errno == ENOENT;
    chmod(dir.c_str(), mode);
    return deleted;
}

}  // namespace

std::int64_t DecrementSharedCount(platform::Registry& registry, std::string_view path) {
    return setupsupport::SharedDllRelease(registry, path);
}

bool DeleteOrSchedule(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

void ScheduleDelete(const std::string& path) { unlink(path.c_str()); }

FileRemoval DeleteApplicationFile(const std::string& path) {
    if (unlink(path.c_str()) == 0) return FileRemoval::Deleted;
    if (errno == ENOENT) return FileRemoval::Missing;
    if (errno != EACCES && errno != EPERM) return FileRemoval::Failed;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? FileRemoval::Missing : FileRemoval::Failed;
    const bool protectedFile = !S_ISLNK(info.st_mode) && (info.st_mode & kOwnerWrite) == 0;
    if (protectedFile) {
        chmod(path.c_str(), (info.st_mode & 07777) | kOwnerWrite);
        if (unlink(path.c_str()) == 0) return FileRemoval::Deleted;
    }
    if (UnlinkInProtectedFolder(path)) return FileRemoval::Deleted;
    // Left in place: as it was.
    if (protectedFile) chmod(path.c_str(), info.st_mode & 07777);
    return FileRemoval::Failed;
}

bool RemoveFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool IsRemovableKeyLine(std::string_view line) { return RemovableKey(line).has_value(); }

void RemoveRegistryKey(platform::Registry& registry, std::string_view line) {
    if (const auto key = RemovableKey(line)) registry.DeleteKey(key->root, key->path);
}

}  // namespace kavrik::uninstall
