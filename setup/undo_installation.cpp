/*
 * Undoes one installation from its record. The record's own folder plus its APPFOLDERS and APPDIR
 * entries become the roots of an InstallationTree, and every removal below goes through that tree.
 * Shared and standard files are removed first, and only when their shared count falls to zero or
 * below. Then come application files, then folders, and registry keys last. Each file or folder
 * removal that is not done adds one line to the returned list; registry removals report nothing.
 */
#include "setup/undo_installation.h"

#include "setupsupport/paths.h"
#include "setupsupport/shared_dll.h"
#include "uninstall/removal_steps.h"

namespace kavrik::setup {

namespace {

std::string Line(const char* what, const std::string& path, const uninstall::Removal& removal) {
    // For example, the what "File not deleted", the path "C:\App\a.dll" and the reason "busy" give
    // File not deleted: "C:\App\a.dll" (busy); with an empty reason the parenthesis is left off.
    std::string line = std::string(what) + ": \"" + path + "\"";
    if (!removal.reason.empty()) line += " (" + removal.reason + ")";
    return line;
}

}  // namespace

std::vector<std::string> UndoInstallation(const InstallRecord& record, platform::Registry& registry) {
    std::vector<std::string> roots{setupsupport::SplitPath(record.path()).folder};
    for (const char* section : {"APPFOLDERS", "APPDIR"}) {
        for (auto& folder : record.Entries(section)) roots.push_back(std::move(folder));
    }
    // The tree is built from these roots before any removal, so every later delete or folder
    // removal is judged against the same set of folders.
    const uninstall::InstallationTree tree(std::move(roots));
    std::vector<std::string> stayed;
    const auto remove = [&](const char* what, const std::string& path, const uninstall::Removal& removal) {
        if (!removal.done()) stayed.push_back(Line(what, path, removal));
    };
    for (const char* section : {"SHAREDFILES", "STDFILES"}) {
        for (const std::string& path : record.Entries(section)) {
            const std::int64_t count = uninstall::DecrementSharedCount(registry, path);
            // A positive count means other installations still hold the file, so it stays and
            // nothing is reported. Zero or a negative result goes on to deletion.
            if (count > 0) continue;
            remove("File not deleted", path, tree.DeleteOrSchedule(path));
            // Only an exact zero also drops the file's shared-count entry; a negative result
            // leaves the registry as it is.
            if (count == 0) setupsupport::SharedDllForget(registry, path);
        }
    }
    for (const std::string& path : record.Entries("APPFILES")) {
        remove("File not deleted", path, tree.DeleteApplicationFile(path));
    }
    // Folders come after all files so that the files this run put in them are already gone when
    // each folder is removed.
    for (const char* section : {"APPFOLDERS", "APPDIR"}) {
        for (const std::string& path : record.Entries(section)) remove("Folder not removed", path, tree.RemoveFolder(path));
    }
    for (const std::string& key : record.Entries("REGENTRY")) uninstall::RemoveRegistryKey(registry, key);
    return stayed;
}

}  // namespace kavrik::setup
