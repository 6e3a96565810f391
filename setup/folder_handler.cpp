/*
 * Creates folders with mkdir, first in one call and, when that fails with any error but EEXIST,
 * level by level through WalkAndCreate. CreateFolderPath serves single folders and reports only on
 * the last level, leaving errno set when it fails. FolderHandler records every level it made and
 * adds a failure line when the path is not a folder afterwards. FolderFailure formats the line
 * both use.
 */
#include "setup/folder_handler.h"

#include <sys/stat.h>

#include <cerrno>

#include "setup/record_fields.h"
#include "setup/text_file.h"

namespace kavrik::setup {

namespace {

constexpr mode_t kFolderMode = 0755;

struct Made {
    bool created;
    int error;
};

// errno is captured at once, so later calls cannot change it before it is read.
Made MakeOne(const std::string& path) {
    if (mkdir(path.c_str(), kFolderMode) == 0) return {true, 0};
    return {false, errno};
}

std::string_view DropTrailingSlash(std::string_view path) {
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Calls `made` for every level of the walk that this call created, the whole path last.
// Returns the result of the whole path's call; nothing tried when the path has no "/".
template <typename OnMade>
Made WalkAndCreate(std::string_view path, OnMade made) {
    const auto first = path.find('/');
    if (first == std::string_view::npos) return {false, ENOENT};
    // For "/opt/a/b" the slashes after the first give "/opt" and "/opt/a". Errors at these middle
    // levels are ignored, and only the final mkdir of the whole path decides the result.
    for (auto slash = path.find('/', first + 1); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        const std::string level(path.substr(0, slash));
        if (MakeOne(level).created) made(level);
    }
    const std::string whole(path);
    const Made last = MakeOne(whole);
    if (last.created) made(whole);
    return last;
}

}  // namespace

MakeFolderResult CreateFolderPath(std::string_view pathText) {
    const std::string path(DropTrailingSlash(pathText));
    if (path.empty()) return MakeFolderResult::Failed;
    Made result = MakeOne(path);
    // EEXIST on the first try means nothing above needs making. Any other error, such as ENOENT
    // for a missing parent, starts the walk.
    if (!result.created && result.error != EEXIST) result = WalkAndCreate(path, [](const std::string&) {});
    if (result.created) return MakeFolderResult::Created;
    struct stat info {};
    // EEXIST alone is not enough: a file of that name is not a folder and is reported as ENOTDIR.
    if (result.error == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return MakeFolderResult::Existed;
    }
    errno = result.error == EEXIST ? ENOTDIR : result.error;
    return MakeFolderResult::Failed;
}

std::string FolderFailure(int error, std::string_view path) {
    return "Cannot create folder (" + WriteErrorText(error) + "): \"" + std::string(path) + "\"";
}

void FolderHandler::Apply(std::string_view recordText) {
    // A record whose path is empty, or only "/", is ignored.
    const std::string path(DropTrailingSlash(SplitFields(recordText).front()));
    if (path.empty()) return;
    const Made first = MakeOne(path);
    if (first.created) {
        record_.Add(EntryKind::Folder, path);
        return;
    }
    Made last = first;
    if (first.error != EEXIST) {
        last = WalkAndCreate(path, [this](const std::string& folder) { record_.Add(EntryKind::Folder, folder); });
    }
    struct stat info {};
    // A path that ends as a folder counts as success even when the walk made nothing.
    if (!last.created && (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        failures_.push_back(FolderFailure(last.error == EEXIST ? ENOTDIR : last.error, path));
    }
}

}  // namespace kavrik::setup
