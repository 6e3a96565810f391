#include "platform/io/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace kavrik::platform {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

std::string Reason(int error) { return std::strerror(error); }

// The file a chain of symbolic links ends at (the path itself when it is no link); a link that
// points nowhere gives the place where the file would be.
std::optional<std::filesystem::path> FollowLinks(std::filesystem::path path) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

bool WriteAllAt(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The whole file rewritten through its own descriptor; its size ends up exactly right.
std::string RewriteInPlace(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Reason(errno);
    const bool ok = WriteAllAt(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok) return Reason(error);
    if (!closed) return Reason(errno);
    return {};
}

}  // namespace

std::string SaveFileSafely(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const auto resolved = FollowLinks(path);
    if (!resolved) return "the symbolic link cannot be followed";
    const std::filesystem::path& file = *resolved;

    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Reason(errno);
    if (exists && !S_ISREG(st.st_mode)) return "not a regular file";
    // Root may write anything: the permission bits are what says the file is to stay.
    if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "the file is read-only";
    if (exists && ::access(file.c_str(), W_OK) != 0) return errno == EACCES ? "the file is read-only" : Reason(errno);

    std::filesystem::path temporary = file;
    temporary += ".new";
    // A folder we may not change keeps even a stale NAME.new; only the in-place rewrite is left.
    const auto folderLocked = [&](int error) { return exists && (error == EACCES || error == EPERM || error == EEXIST); };
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        if (folderLocked(errno)) return RewriteInPlace(file, bytes);
        return Reason(errno);
    }
    const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        if (folderLocked(errno)) return RewriteInPlace(file, bytes);
        return Reason(errno);
    }
    bool ok = WriteAllAt(fd, bytes);
    if (ok && exists) {
        // The new file takes the old one's place with its permissions (the umask may have cut
        // them) and, where we may, its owner.
        ok = ::fchmod(fd, mode) == 0;
        [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
    }
    ok = ok && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return Reason(error);
    }
    // The rename itself reaches the disk with the folder.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace kavrik::platform
