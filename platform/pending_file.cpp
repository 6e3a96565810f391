/*
 * Writes a file under a temporary name in its target's folder and then puts it in place. Create
 * makes the temporary file with mkostemp; Write adds bytes; Commit sets the mode and time, syncs,
 * closes and renames it over the target. The destructor removes the temporary file unless Commit
 * succeeded. RemoveStale clears temporary files left behind by earlier runs, and CopyFileOver uses
 * the whole sequence to copy one file.
 */
#include "platform/pending_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace kavrik::platform {

std::unique_ptr<PendingFile> PendingFile::Create(const std::string& target) {
    const auto slash = target.rfind('/');
    // The temporary file goes in the target's own folder, so the rename stays on one file system.
    // "/etc/app.conf" gives "/etc/.app.conf.XXXXXX"; a target ending in '/' has no name and gives
    // nothing.
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return nullptr;
    std::string pattern = folder + "." + name + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<PendingFile>(new PendingFile(target, pattern, fd));
}

int PendingFile::RemoveStale(const std::string& target) {
    const auto slash = target.rfind('/');
    // The folder is "." for a bare name and "/" for a target such as "/x".
    const std::string folderPath = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return 0;
    const std::string prefix = "." + name + ".";
    const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 0;
    // From here on the folder descriptor belongs to the DIR, and closedir closes it. It still
    // serves fstatat and unlinkat in the meantime.
    DIR* entries = fdopendir(folder);
    if (entries == nullptr) {
        close(folder);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(entries)) {
        const std::string_view entryName(entry->d_name);
        // Only names that are the prefix plus exactly six letters or digits match, the shape
        // mkostemp gives.
        if (entryName.size() != prefix.size() + 6 || !entryName.starts_with(prefix)) continue;
        bool pattern = true;
        for (const char c : entryName.substr(prefix.size())) {
            pattern = pattern && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW checks a link itself and not what it points to, so only regular
        // files are removed.
        if (!pattern || fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (unlinkat(folder, entry->d_name, 0) == 0) ++removed;
    }
    closedir(entries);
    return removed;
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(tempPath_.c_str());
}

bool PendingFile::Write(std::span<const char> bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes no bytes is recorded as ENOSPC, since errno says nothing then.
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool PendingFile::Commit(mode_t mode, std::optional<std::time_t> lastWrite) {
    if (fd_ < 0 || committed_) return false;
    const auto note = [this](bool done) {
        // Only the first failure's errno is kept; later steps do not overwrite it.
        if (!done && error_ == 0) error_ = errno;
        return done;
    };
    bool ok = note(fchmod(fd_, mode) == 0);
    if (ok && lastWrite) {
        // UTIME_OMIT leaves the access time as it is; the last-write time gets whole seconds.
        const timespec times[2] = {{0, UTIME_OMIT}, {*lastWrite, 0}};
        ok = note(futimens(fd_, times) == 0);
    }
    // fsync and close run even after an earlier failure, so the descriptor is always closed; the
    // sync puts the contents on disk before the name points at them.
    ok = note(fsync(fd_) == 0) && ok;
    ok = note(close(fd_) == 0) && ok;
    // With fd_ at -1, the destructor does not close it again, and a second Commit returns false.
    fd_ = -1;
    if (!ok || !note(rename(tempPath_.c_str(), target_.c_str()) == 0)) return false;
    committed_ = true;
    return true;
}

bool CopyFileOver(const std::string& source, const std::string& target) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    // A source that is not a regular file gives no temporary file, so the copy fails before any
    // byte is read.
    auto pending = fstat(in, &info) == 0 && S_ISREG(info.st_mode) ? PendingFile::Create(target) : nullptr;
    bool ok = pending != nullptr;
    std::vector<char> block(16384);
    while (ok) {
        const ssize_t n = read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = pending->Write(std::span<const char>(block.data(), static_cast<std::size_t>(n)));
    }
    close(in);
    // 07777 keeps the permission bits together with the setuid, setgid and sticky bits. On any
    // failure the PendingFile is destroyed, which removes the temporary file and leaves the target
    // untouched.
    return ok && pending->Commit(info.st_mode & 07777, info.st_mtim.tv_sec);
}

}  // namespace kavrik::platform
