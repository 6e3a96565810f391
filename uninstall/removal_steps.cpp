/*
 * Carries out the removal of recorded files, folders and registry keys. Each InstallationTree call
 * first has OpenParent open the folder that holds the path's last name. Inside one of the tree's
 * roots, every step is opened relative to the previous one without following symbolic links, and
 * ".." is refused; outside the roots, the folder is opened as the system resolves it. The last
 * name is then removed with unlinkat relative to that descriptor. The outcome comes back as a
 * Removal, with a reason for the user on failure.
 */
#include "uninstall/removal_steps.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "setupsupport/paths.h"
#include "setupsupport/shared_dll.h"

namespace kavrik::uninstall {

namespace {

constexpr mode_t kOwnerWrite = S_IWUSR;
// O_PATH needs no read permission on the folder, and a symbolic link is not followed; OpenParent's
// fstat check refuses anything that is not a folder.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct KeyLine {
    platform::RegistryRoot root;
    std::string_view path;
};

// Accepts "<root>,<path>" only when the root name is known, the path holds a backslash after its
// first character, and its last name is not SOFTWARE in any case. For example, "<root>,Vendor\App"
// passes, while "<root>,Vendor" and "<root>,Vendor\software" do not.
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

// Owns one descriptor and closes it when destroyed. Move assignment swaps, so the replaced
// descriptor is closed along with the moved-from object; the declared move constructor rules out
// copying.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The folder that holds the last name of a path, opened; or why it could not be.
struct Parent {
    Descriptor folder;
    std::string name;
    FileRemoval failure = FileRemoval::Failed;  // Missing when a folder on the way is not there
    std::string reason;
    bool open() const { return folder.get() >= 0; }
};

// Splits on "/", dropping empty names and "." but keeping ".." for OpenParent to refuse; for
// example, "a//./b/" gives "a" and "b".
std::vector<std::string_view> Names(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty() && name != ".") names.push_back(name);
        start = end + 1;
    }
    return names;
}

std::string_view WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// The character after the root must be "/": "/opt/app2" is not below "/opt/app", and neither is
// "/opt/app" itself.
bool IsBelow(std::string_view path, std::string_view root) {
    return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

// "\"<path>\"<after>". (Chains of operator+ on temporaries trip a false -Wrestrict of GCC 12.)
std::string Quoted(std::string_view path, std::string_view after) {
    std::string out;
    out.reserve(path.size() + after.size() + 2);
    out += '"';
    out.append(path);
    out += '"';
    out.append(after);
    return out;
}

Parent Failure(FileRemoval failure, std::string reason) {
    Parent parent;
    parent.failure = failure;
    parent.reason = std::move(reason);
    return parent;
}

Parent OpenFailure(int error, const std::string& what) {
    // A missing folder on the way means the item is already gone, so it is reported as Missing
    // with no reason.
    if (error == ENOENT) return Failure(FileRemoval::Missing, {});
    return Failure(FileRemoval::Failed, Quoted(what, std::string(": ") + strerror(error)));
}

// Opens `folder` following symbolic links: the part of a path that belongs to the system.
Parent OpenSystemFolder(const std::string& folder, std::string name) {
    Parent parent;
    parent.folder = Descriptor(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.open()) return OpenFailure(errno, folder);
    parent.name = std::move(name);
    return parent;
}

// Example with the root "/opt/app" and the path "/opt/app/lib/x.so": "/opt" is opened normally,
// then "app" and "lib" are opened step by step without following links, which leaves the name
// "x.so".
Parent OpenParent(std::string_view pathText, const std::vector<std::string>& roots) {
    const std::string_view path = WithoutTrailingSlashes(pathText);
    // The roots are sorted shortest first, so the outermost root that contains the path is the one
    // walked from.
    const auto root = std::find_if(roots.begin(), roots.end(), [&](const std::string& r) { return IsBelow(path, r); });
    if (root == roots.end()) {
        const auto split = setupsupport::SplitPath(path);
        // Outside every root, a path must name something: an empty last name, "." or ".." fails
        // with no reason.
        if (split.name.empty() || split.name == "." || split.name == "..") return Failure(FileRemoval::Failed, {});
        const std::string folder = split.folder.empty() ? (path.starts_with('/') ? "/" : ".") : split.folder;
        return OpenSystemFolder(folder, split.name);
    }
    // Up to the root's folder as the system has it; from the root down nothing is followed.
    const auto rootSplit = setupsupport::SplitPath(*root);
    Parent parent = OpenSystemFolder(rootSplit.folder.empty() ? "/" : rootSplit.folder, {});
    if (!parent.open()) return parent;
    std::vector<std::string_view> names{rootSplit.name};
    // The root's own last name is opened like the names below it, so a root that is a symbolic
    // link is refused when something below it is removed.
    for (const auto name : Names(path.substr(root->size()))) names.push_back(name);
    std::string walked = rootSplit.folder;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const std::string name(names[i]);
        walked += '/';
        walked += name;
        if (name == "..") return Failure(FileRemoval::Failed, Quoted(walked, " leads out of the installation"));
        Descriptor next(openat(parent.folder.get(), name.c_str(), kWalkFlags));
        struct stat info {};
        if (next.get() < 0 || fstat(next.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            const int error = next.get() < 0 ? errno : ENOTDIR;
            // A failed step is checked for a symbolic link only to give a clearer reason;
            // otherwise the open error or ENOTDIR is reported.
            if (fstatat(parent.folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
                return Failure(FileRemoval::Failed, Quoted(walked, " is a symbolic link"));
            }
            return OpenFailure(error, walked);
        }
        parent.folder = std::move(next);
    }
    parent.name = std::string(names.back());
    if (parent.name == "..") return Failure(FileRemoval::Failed, Quoted(path, " leads out of the installation"));
    return parent;
}

// fchmod does not work on O_PATH descriptors, so modes are changed through the descriptor's /proc
// entry.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// unlinkat with the folder made writable for the moment, when it is not.
bool UnlinkInProtectedFolder(const Parent& parent) {
    struct stat info {};
    if (fstat(parent.folder.get(), &info) != 0 || (info.st_mode & kOwnerWrite) != 0) return false;
    const mode_t mode = info.st_mode & 07777;
    const std::string folder = ProcPath(parent.folder.get());
    if (chmod(folder.c_str(), mode | kOwnerWrite) != 0) return false;
    const bool deleted = unlinkat(parent.folder.get(), parent.name.c_str(), 0) == 0 || errno == ENOENT;
    chmod(folder.c_str(), mode);
    return deleted;
}

// Sets the mode of the file at the parent's name, never through a symbolic link.
void SetFileMode(const Parent& parent, mode_t mode) {
    // With O_PATH and O_NOFOLLOW, a link gives a descriptor for the link itself, which the S_ISREG
    // test skips; any failure leaves the mode unchanged.
    const Descriptor file(openat(parent.folder.get(), parent.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    chmod(ProcPath(file.get()).c_str(), mode);
}

Removal Result(FileRemoval result, std::string reason = {}) { return {result, std::move(reason)}; }

// A failure with the system's reason for `error`.
Removal Failed(int error) { return Result(FileRemoval::Failed, strerror(error)); }

// What keeps a folder that is not empty: "it holds \"<first name>\"" ("and more" when it holds
// more than that); empty when that cannot be seen.
std::string WhatItHolds(const Parent& parent) {
    // Reads at most two entries besides "." and "..", and sorting those two picks the name shown;
    // for example, entries b then a give a "and more are in it" reason naming a.
    const int fd = openat(parent.folder.get(), parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return {};
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        if (names.size() > 1) break;
    }
    closedir(dir);
    if (names.empty()) return {};
    std::sort(names.begin(), names.end());
    return Quoted(names.front(), names.size() > 1 ? " and more are in it" : " is in it");
}

// Depth 0 is the folder RemoveFolderTree opened; a folder more than 64 levels below it is not
// entered.
constexpr int kDeepestFolder = 64;

// Empties the open folder `fd` (shown to the user as `shown`) without following any symbolic
// link: a link inside is removed itself. Returns why something stayed, for the first thing that
// did; empty when the folder is empty now.
std::string EmptyFolder(int fd, const std::string& shown, int depth) {
    if (depth > kDeepestFolder) return Quoted(shown, " lies too deep");
    // fdopendir takes over the descriptor it is given, and closedir closes it, so a duplicate is
    // used and `fd` stays open for the removals below.
    const int listed = dup(fd);
    DIR* dir = listed < 0 ? nullptr : fdopendir(listed);
    if (dir == nullptr) {
        if (listed >= 0) close(listed);
        return Quoted(shown, std::string(": ") + strerror(errno));
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    std::string first;
    for (const std::string& name : names) {
        const std::string path = shown + "/" + name;
        std::string why;
        struct stat info {};
        // Checked without following links: a link to a folder is unlinked as a file, and its
        // target is left alone.
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
            const Descriptor inner(openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.get() < 0) {
                why = Quoted(path, std::string(": ") + strerror(errno));
            } else {
                why = EmptyFolder(inner.get(), path, depth + 1);
            }
            // A subfolder is removed only once it has been emptied; one that is already gone
            // counts as removed.
            if (why.empty() && unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                why = Quoted(path, std::string(": ") + strerror(errno));
        } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            why = Quoted(path, std::string(": ") + strerror(errno));
        }
        // Later failures do not stop the loop; only the first non-empty reason is kept, since
        // `first` stays empty until one arrives.
        if (first.empty()) first = std::move(why);
    }
    return first;
}

}  // namespace

InstallationTree::InstallationTree(std::vector<std::string> roots) {
    for (auto& root : roots) {
        const std::string_view trimmed = WithoutTrailingSlashes(root);
        // Only absolute folders below "/" can be roots.
        if (trimmed.size() > 1 && trimmed.front() == '/') roots_.emplace_back(trimmed);
    }
    // Shortest first, which OpenParent relies on to pick the outermost containing root.
    std::sort(roots_.begin(), roots_.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    roots_.erase(std::unique(roots_.begin(), roots_.end()), roots_.end());
}

// A single unlinkat of the name: nothing is deferred or retried, and ENOENT counts as Missing.
Removal InstallationTree::DeleteOrSchedule(const std::string& path) const {
    const Parent parent = OpenParent(path, roots_);
    if (!parent.open()) return Result(parent.failure, parent.reason);
    if (unlinkat(parent.folder.get(), parent.name.c_str(), 0) == 0) return Result(FileRemoval::Deleted);
    return errno == ENOENT ? Result(FileRemoval::Missing) : Failed(errno);
}

// A plain unlinkat comes first. Only on EACCES or EPERM does it try, in order, making a read-only
// regular file writable and then making the folder writable for the moment. If both fail, the file
// gets its old mode back and the first error is reported.
Removal InstallationTree::DeleteApplicationFile(const std::string& path) const {
    const Parent parent = OpenParent(path, roots_);
    if (!parent.open()) return Result(parent.failure, parent.reason);
    const int folder = parent.folder.get();
    const char* name = parent.name.c_str();
    if (unlinkat(folder, name, 0) == 0) return Result(FileRemoval::Deleted);
    const int error = errno;
    if (error == ENOENT) return Result(FileRemoval::Missing);
    if (error != EACCES && error != EPERM) return Failed(error);
    struct stat info {};
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Result(FileRemoval::Missing) : Failed(errno);
    }
    const bool protectedFile = S_ISREG(info.st_mode) && (info.st_mode & kOwnerWrite) == 0;
    if (protectedFile) {
        SetFileMode(parent, (info.st_mode & 07777) | kOwnerWrite);
        if (unlinkat(folder, name, 0) == 0) return Result(FileRemoval::Deleted);
    }
    if (UnlinkInProtectedFolder(parent)) return Result(FileRemoval::Deleted);
    // Left in place: as it was.
    if (protectedFile) SetFileMode(parent, info.st_mode & 07777);
    return Failed(error);
}

// Removes only an empty folder. On failure it recognizes a symbolic link and, for ENOTEMPTY or
// EEXIST, names one thing still inside.
Removal InstallationTree::RemoveFolder(const std::string& path) const {
    const Parent parent = OpenParent(path, roots_);
    if (!parent.open()) return Result(parent.failure, parent.reason);
    if (unlinkat(parent.folder.get(), parent.name.c_str(), AT_REMOVEDIR) == 0) return Result(FileRemoval::Deleted);
    const int error = errno;
    if (error == ENOENT) return Result(FileRemoval::Missing);
    struct stat info {};
    if (fstatat(parent.folder.get(), parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        return Result(FileRemoval::Failed, Quoted(WithoutTrailingSlashes(path), " is a symbolic link"));
    }
    if (error == ENOTEMPTY || error == EEXIST) {
        if (std::string holds = WhatItHolds(parent); !holds.empty()) return Result(FileRemoval::Failed, std::move(holds));
    }
    return Failed(error);
}

// Opens the folder itself without following a link, empties it through that descriptor, and then
// removes it. If anything stays, the first reason is returned and the folder is left.
Removal InstallationTree::RemoveFolderTree(const std::string& path) const {
    const Parent parent = OpenParent(path, roots_);
    if (!parent.open()) return Result(parent.failure, parent.reason);
    const std::string shown(WithoutTrailingSlashes(path));
    const Descriptor folder(openat(parent.folder.get(), parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return Result(FileRemoval::Missing);
        struct stat info {};
        if (fstatat(parent.folder.get(), parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            return Result(FileRemoval::Failed, Quoted(shown, " is a symbolic link"));
        }
        return Failed(error);
    }
    if (std::string why = EmptyFolder(folder.get(), shown, 0); !why.empty()) return Result(FileRemoval::Failed, std::move(why));
    if (unlinkat(parent.folder.get(), parent.name.c_str(), AT_REMOVEDIR) == 0) return Result(FileRemoval::Deleted);
    return errno == ENOENT ? Result(FileRemoval::Missing) : Failed(errno);
}

std::int64_t DecrementSharedCount(platform::Registry& registry, std::string_view path) {
    return setupsupport::SharedDllRelease(registry, path);
}

// These wrappers use a default-built InstallationTree and reduce its Removal to done() or to its
// FileRemoval value, dropping the reason.
bool DeleteOrSchedule(const std::string& path) { return InstallationTree().DeleteOrSchedule(path).done(); }

FileRemoval DeleteApplicationFile(const std::string& path) { return InstallationTree().DeleteApplicationFile(path).result; }

bool RemoveFolder(const std::string& path) { return InstallationTree().RemoveFolder(path).done(); }

// Unlinks at once and ignores the result.
void ScheduleDelete(const std::string& path) { unlink(path.c_str()); }

bool IsRemovableKeyLine(std::string_view line) { return RemovableKey(line).has_value(); }

// A line that RemovableKey refuses is skipped without a report.
void RemoveRegistryKey(platform::Registry& registry, std::string_view line) {
    if (const auto key = RemovableKey(line)) registry.DeleteKey(key->root, key->path);
}

}  // namespace kavrik::uninstall
