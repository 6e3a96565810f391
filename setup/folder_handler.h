// Folders of the installation: the records of APPLICATION_FOLDERS, SHARED_FOLDERS and
// SYSTEM_FOLDERS, and the folders a file or shortcut needs.
//
// Paths use "/". A walk down a path creates each level from the top, beginning with the level
// after the path's first "/" (so "/opt/a/b" tries "/opt", "/opt/a", then "/opt/a/b"), and a
// folder that exists already is left alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "setup/install_record.h"
#include "setup/record_handler.h"

namespace kavrik::setup {

enum class MakeFolderResult { Created, Existed, Failed };

// The folder of a file: created in one call or level by level (the levels made on the way are
// not reported). Created only when the last level was made by this call; Existed when it was
// there already; Failed otherwise (also for a path without any "/"), with errno saying why.
MakeFolderResult CreateFolderPath(std::string_view path);

// The folder's first field is its path (one trailing "/" is dropped); every folder this record
// makes is recorded as a folder of the current category. A folder that is not there afterwards
// is added to failures() ("Cannot create folder (<reason>): \"<path>\"").
class FolderHandler final : public RecordHandler {
public:
    explicit FolderHandler(InstallRecord& record) : record_(record) {}
    void Apply(std::string_view record) override;

    const std::vector<std::string>& failures() const { return failures_; }

private:
    InstallRecord& record_;
    std::vector<std::string> failures_;
};

// "Cannot create folder (<the system's reason>): \"<path>\"".
std::string FolderFailure(int error, std::string_view path);

}  // namespace kavrik::setup
