/*
 * Installs one packaged file per record. It parses the fields, makes the destination's folder and
 * clears stale pending files. Then it either extracts the entry straight over the destination or,
 * for an existing destination under modes 1 to 6, extracts it to a temporary file and replaces the
 * destination only when Decide allows. A file that cannot be installed gets one line in failures_
 * and ends only its own record. A file that was installed is then entered in the record and
 * counted as shared or registered according to its flag bits.
 */
#include "setup/file_handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/pending_file.h"
#include "setup/folder_handler.h"
#include "setup/record_fields.h"
#include "setup/replace_file.h"
#include "setup/text_file.h"
#include "setup/variable_table.h"
#include "setupsupport/paths.h"
#include "setupsupport/shared_dll.h"

namespace kavrik::setup {

namespace {

// The version a file declares in a version resource. Linux programs and libraries (ELF) carry
// none, so there is never a version to compare.
std::optional<std::uint64_t> FileVersion(const std::string& /*path*/) { return std::nullopt; }

// Gives the modification time with nanoseconds; nothing when the file cannot be stat'ed, which
// leaves the time rules undecided.
std::optional<timespec> LastWriteTime(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mtim;
}

// -1, 0, 1 as a is earlier than, equal to, later than b.
int Compare(const timespec& a, const timespec& b) {
    if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec ? -1 : 1;
    if (a.tv_nsec != b.tv_nsec) return a.tv_nsec < b.tv_nsec ? -1 : 1;
    return 0;
}

// The version rules (modes 1, 2, 5, 6) run first, and the time rules (3 to 6) run only when no
// version rule said yes. FileVersion is always empty, so 5 acts as 3 and 6 as 4. With equal times,
// order is 0: mode 3 replaces and mode 4 keeps the installed file.
bool Decide(const std::string& candidate, const std::string& installed, unsigned mode) {
    bool decide = false;
    if (mode == 1 || mode == 2 || mode == 5 || mode == 6) {
        const auto mine = FileVersion(candidate);
        const auto theirs = FileVersion(installed);
        if (mine && theirs) decide = (mode == 1 || mode == 5) ? *mine >= *theirs : *mine > *theirs;
    }
    if (!decide && mode >= 3 && mode <= 6) {
        const auto mine = LastWriteTime(candidate);
        const auto theirs = LastWriteTime(installed);
        // A missing time on either side leaves decide false, so the installed file stays.
        if (mine && theirs) {
            const int order = Compare(*mine, *theirs);
            decide = (mode == 3 || mode == 5) ? order >= 0 : order > 0;
        }
    }
    return decide;
}

// Flags and mode may be absent from a record; an absent field gives an empty string here.
std::string FieldOrEmpty(const std::vector<std::string_view>& fields, std::size_t index) {
    return index < fields.size() ? std::string(fields[index]) : std::string();
}

}  // namespace

FileHandler::FileHandler(const std::string& packagePath, InstallRecord& record, platform::Registry& registry,
                         platform::LibraryCaller& libraries, Progress& progress)
    : package_(packagePath), record_(record), registry_(registry), libraries_(libraries), progress_(progress) {}

void FileHandler::Fail(std::string_view reason, std::string_view file) {
    std::string line(reason);
    line += ": \"";
    line += file;
    line += '"';
    failures_.push_back(std::move(line));
}

// Locate must succeed before Extract. A missing or damaged entry is reported under the entry name,
// and any other failure (a full disk, for one) under the path being written.
bool FileHandler::ExtractOver(const std::string& entry, const std::string& path) {
    if (!package_.Locate(entry)) {
        Fail(kEntryNotFound, entry);
        return false;
    }
    if (package_.Extract(path)) return true;
    if (package_.failure() == PackageArchive::kDamaged) {
        Fail(PackageArchive::kDamaged, entry);
    } else {
        Fail(package_.failure(), path);
    }
    return false;
}

bool FileHandler::ReplaceConditionally(const std::string& entry, const std::string& destination, unsigned mode) {
    std::error_code error;
    // The candidate goes to a unique file in the temp folder, so Decide can compare it with the
    // installed file before anything is overwritten.
    std::string temporary = (std::filesystem::temp_directory_path(error) / "tmpXXXXXX").string();
    if (error) {
        Fail(error.message(), destination);
        return false;
    }
    // mkstemp fills in the XXXXXX in place, which is why temporary is a writable string; the
    // descriptor is closed at once because only the name is used.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        Fail(WriteErrorText(errno), temporary);
        return false;
    }
    close(fd);
    // The temporary file is removed here; ExtractOver has already added the reason to failures_.
    if (!ExtractOver(entry, temporary)) {
        unlink(temporary.c_str());
        return false;
    }
    // Failed is also the value when no replacement is wanted, so the later check needs replace as
    // well.
    ReplaceResult replaced = ReplaceResult::Failed;
    const bool replace = Decide(temporary, destination, mode);
    if (replace) replaced = ReplaceFile(temporary, destination);
    // errno is saved right after ReplaceFile, before unlink can change it.
    const int replaceError = errno;
    // A deferred replacement keeps the temporary file for the restart; in every other case it is
    // deleted.
    if (replaced == ReplaceResult::Deferred) {
        restartNeeded_ = true;  // the restart moves the temporary file into place
    } else {
        unlink(temporary.c_str());
    }
    if (replace && replaced == ReplaceResult::Failed) {
        Fail(WriteErrorText(replaceError), destination);
        return false;
    }
    // An existing file that Decide chose to keep also counts as installed, so it is still recorded
    // and flagged.
    return true;
}

void FileHandler::Apply(std::string_view recordText) {
    const auto fields = SplitFields(recordText);
    // A record with fewer than three fields is skipped without adding a failure line.
    if (fields.size() < 3) return;
    const std::string entry(fields[1]);
    const std::string destination(fields[2]);
    const unsigned flags = ReadUnsigned(FieldOrEmpty(fields, 3), 10);
    const unsigned mode = ReadUnsigned(FieldOrEmpty(fields, 4), 10);
    // The status shows the destination before any work, so ConsoleProgress prints one line for
    // each distinct destination.
    progress_.SetStatus(destination);

    const std::string folder = setupsupport::SplitPath(destination).folder;
    if (folder.empty()) {
        Fail("No folder in the destination", destination);
        return;
    }
    // Only a folder this call created is entered in the record; levels made on the way above it
    // are not.
    switch (CreateFolderPath(folder)) {
        case MakeFolderResult::Created: record_.Add(EntryKind::Folder, folder); break;
        case MakeFolderResult::Existed: break;
        // errno here is the value CreateFolderPath set when it failed.
        case MakeFolderResult::Failed: failures_.push_back(FolderFailure(errno, folder)); return;
    }
    platform::PendingFile::RemoveStale(destination);

    bool installed = true;
    // A missing destination or mode 0 is written directly, and modes 1 to 6 go through the
    // comparison. Any other mode leaves installed true and keeps the existing file.
    if (!setupsupport::FileExists(destination) || mode == 0) {
        installed = ExtractOver(entry, destination);
    } else if (mode >= 1 && mode <= 6) {
        installed = ReplaceConditionally(entry, destination, mode);
    }
    if (!installed) return;

    // The flags are bits: 6 both counts the file in SharedDLLs and registers it, while 8 alone
    // keeps it out of the record.
    if ((flags & kFlagNotRecorded) == 0) record_.Add(EntryKind::File, destination);
    if ((flags & kFlagSharedCount) != 0) setupsupport::SharedDllAddRef(registry_, destination);
    // The library is recorded as registered only when its DllRegisterServer call returned true.
    if ((flags & kFlagRegister) != 0 && libraries_.CallExport(destination, "DllRegisterServer")) {
        record_.Add(EntryKind::RegisteredDll, destination);
    }
}

}  // namespace kavrik::setup
