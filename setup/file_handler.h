// Files of the installation: the records of APPLICATION_FILES, SHARED_FILES and SYSTEM_FILES,
// each extracted from the package.
//
// Record: unused, entry name, destination path, flags, replacement mode (the last two decimal;
// missing or not a number: 0). Fewer than three fields: skipped. Flags: 2 call the file's
// DllRegisterServer and record it as a registered library when that was done; 4 count it in
// SharedDLLs; 8 leave it out of the installation record.
// Replacement of an existing destination by mode: 0 always; 1 version >=; 2 version >;
// 3 last-write time >=; 4 time >; 5 rule 1 else 3; 6 rule 2 else 4; any other: never, and the
// existing file counts as installed. Linux files carry no version, so rules 1 and 2 never call
// for a replacement and 5 and 6 come down to the time rules.
//
// A file that cannot be installed (its folder cannot be made, its entry is missing or damaged,
// it does not fit on the disk, ...) is not recorded and gets no flag; the reason is added to
// failures(), one line each ("<reason>: \"<file>\""), and the other records go on. Before a
// file is written, the temporary files an earlier run left beside it when it was killed are
// removed (PendingFile::RemoveStale).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/library_call.h"
#include "platform/registry.h"
#include "setup/install_record.h"
#include "setup/package_archive.h"
#include "setup/record_handler.h"

namespace kavrik::setup {

class FileHandler final : public RecordHandler {
public:
    // Opens the package; throws FileException("setup.zip", 1) when it cannot.
    FileHandler(const std::string& packagePath, InstallRecord& record, platform::Registry& registry,
                platform::LibraryCaller& libraries, Progress& progress);

    void Apply(std::string_view record) override;

    // Set when a replacement had to wait for the next restart (never on Linux).
    bool restartNeeded() const { return restartNeeded_; }
    // What could not be installed, in order.
    const std::vector<std::string>& failures() const { return failures_; }

    static constexpr const char* kEntryNotFound = "File not found in setup.zip";

    static constexpr unsigned kFlagRegister = 2;
    static constexpr unsigned kFlagSharedCount = 4;
    static constexpr unsigned kFlagNotRecorded = 8;

private:
    bool ExtractOver(const std::string& entry, const std::string& path);
    void Fail(std::string_view reason, std::string_view file);
    bool ReplaceConditionally(const std::string& entry, const std::string& destination, unsigned mode);

    PackageArchive package_;
    InstallRecord& record_;
    platform::Registry& registry_;
    platform::LibraryCaller& libraries_;
    Progress& progress_;
    bool restartNeeded_ = false;
    std::vector<std::string> failures_;
};

}  // namespace kavrik::setup
