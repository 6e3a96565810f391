/*
 * Writes each SHORTCUTS record as a desktop entry. Apply expands the path and makes its missing
 * folders through MakeFolder. It then builds the entry from the record's fields and the variables,
 * and Save writes and records it. Problems are added to the error list, and Apply simply returns,
 * so later records are still handled.
 */
#include "setup/shortcut_handler.h"

#include <sys/stat.h>

#include "platform/desktop_entry.h"
#include "setup/record_fields.h"
#include "setupsupport/paths.h"

namespace kavrik::setup {

namespace {

// stat follows symbolic links, so a link to a folder counts as one; a missing path or a plain file
// gives false.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

ShortcutHandler::ShortcutHandler(const VariableTable& variables, InstallRecord& record, ErrorList& errors, Progress& progress)
    : variables_(variables), record_(record), errors_(errors), progress_(progress) {
    progress_.SetStatus("Create shortcuts");
}

ShortcutHandler::~ShortcutHandler() { progress_.SetStatus(""); }

bool ShortcutHandler::MakeFolder(const std::string& folder) {
    // An empty or existing folder needs nothing and records nothing.
    if (folder.empty() || IsFolder(folder)) return true;
    // Every level from the second character to the second-last one, then the whole path.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos && slash + 1 < folder.size();
         slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        // Only levels this call actually made are recorded; an existing level fails mkdir and is
        // skipped.
        if (mkdir(level.c_str(), 0755) == 0) record_.Add(EntryKind::Folder, level);
    }
    if (mkdir(folder.c_str(), 0755) == 0) record_.Add(EntryKind::Folder, folder);
    // Success is judged by what exists afterwards, not by mkdir's result.
    return IsFolder(folder);
}

void ShortcutHandler::Save(const std::string& fileName, const std::string& text) {
    if (!platform::WriteDesktopEntry(fileName, text)) {
        errors_.Add("can't save shortcut:" + fileName);
        return;
    }
    record_.Add(EntryKind::File, fileName, InstallCategory::Application);
}

void ShortcutHandler::Apply(std::string_view recordText) {
    const auto fields = SplitFields(recordText);
    const auto field = [&](std::size_t i) { return std::string(Field(fields, i, PastLastField::Empty)); };
    const std::string type = field(0);
    const std::string path = ExpandVariables(field(1), variables_);
    if (path.empty()) {
        errors_.Add("bad format Shortcut record:link path is empty");
        return;
    }
    const auto [folder, name] = setupsupport::SplitPath(path);
    // A folder failure is reported, but the entry is still attempted, and Save reports its own
    // error if it cannot write.
    if (!MakeFolder(folder)) errors_.Add("can't make dir for shortcut:" + folder);

    // An empty type falls to the unknown-type branch.
    const char kind = type.empty() ? '\0' : type.front();
    if (kind == 's') {
        platform::ApplicationEntry entry;
        entry.name = name;
        entry.program = ExpandVariables(field(2), variables_);
        entry.arguments = platform::SplitArguments(field(3));
        entry.icon = field(4);
        // Only the path and the target are expanded; arguments, icon and working folder are used
        // as written.
        entry.workingFolder = field(7);
        entry.comment = variables_.Get("ProductDescription", true);
        entry.categories = variables_.Get("DesktopCategories", true);
        entry.startupWmClass = variables_.Get("DesktopStartupWMClass", true);
        Save(path + kExtension, platform::DesktopEntryText(entry));
    } else if (kind == 'i' || kind == 'w') {
        Save(path + kExtension, platform::DesktopEntryText(platform::LinkEntry{name, field(2)}));
    } else {
        errors_.Add("Unknown link type:" + type);
    }
}

}  // namespace kavrik::setup
