/*
 * Gives the bytes available to unprivileged users (f_bavail times f_frsize) on the file system
 * holding a path, climbing to the nearest existing ancestor while the path is missing.
 */
#include "platform/free_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>

namespace kavrik::platform {

std::optional<std::uint64_t> StatvfsFreeSpace::FreeBytes(const std::string& path) const {
    std::filesystem::path probe = path.empty() ? std::filesystem::path(".") : std::filesystem::path(path);
    while (true) {
        struct statvfs info {};
        if (statvfs(probe.c_str(), &info) == 0) {
            return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
        }
        // Any other error, such as permission denied, ends the search with nothing.
        if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
        // Up to the nearest parent that exists; a relative path ends at the current folder.
        std::filesystem::path parent = probe.parent_path();
        // "/a/b/" has an empty filename and parent "/a/b", so one more step up gives "/a".
        if (probe.has_filename() == false) parent = parent.parent_path();
        if (parent.empty()) parent = probe.is_absolute() ? probe.root_path() : std::filesystem::path(".");
        // Reached when the root or "." itself fails, so the loop always ends.
        if (parent == probe) return std::nullopt;
        probe = parent;
    }
}

}  // namespace kavrik::platform
