// A file written beside its final path and put in place by renaming it over the target.
//
// Until Commit() the target is untouched; an object destroyed without a successful Commit()
// removes what it wrote. The rename is atomic, so a reader sees the old file or the new one,
// never a part, and a running program keeps the copy it has open.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kavrik::platform {

class PendingFile {
public:
    // A new temporary file "." + name + ".XXXXXX" in the target's folder; nothing when it
    // cannot be made there (errno says why).
    static std::unique_ptr<PendingFile> Create(const std::string& target);
    // Removes what an earlier run killed before its Commit left beside the target: regular
    // files named "." + name + "." and six letters or digits. Symbolic links and anything else
    // stay. Returns the number removed.
    static int RemoveStale(const std::string& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // All of the bytes, or false.
    bool Write(std::span<const char> bytes);
    // Sets the permission bits and, when given, the last-write time (the last-access time is
    // left as it is), then renames the file over the target.
    bool Commit(mode_t mode, std::optional<std::time_t> lastWrite);

    const std::string& temporaryPath() const { return tempPath_; }
    // errno of the last Write or Commit that failed.
    int error() const { return error_; }

private:
    PendingFile(std::string target, std::string tempPath, int fd)
        : target_(std::move(target)), tempPath_(std::move(tempPath)), fd_(fd) {}
    std::string target_;
    std::string tempPath_;
    int fd_;
    bool committed_ = false;
    int error_ = 0;
};

// Copies source over target through a PendingFile, keeping the source's permission bits and
// last-write time.
bool CopyFileOver(const std::string& source, const std::string& target);

}  // namespace kavrik::platform
