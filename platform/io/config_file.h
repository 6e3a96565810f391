// Reading a small configuration file that may have been replaced by something that is not a
// file at all. Only a regular file (symbolic links followed) is read: a directory, FIFO, device
// or socket is never opened, so nothing blocks the start and no device is touched, and no more
// than `limit` bytes are read, whatever the file's size.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace kavrik::platform {

struct ConfigFileRead {
    enum class Outcome {
        Read,     // `bytes` holds the file's first `limit` bytes (all of a smaller file)
        Missing,  // no such file: the caller's defaults, without a word
        Ignored,  // there, but not usable: `reason` says why, in a few words
    };
    Outcome outcome = Outcome::Missing;
    std::string bytes;
    std::string reason;  // "a directory, not a file", "cannot be opened: Permission denied", ...
};

ConfigFileRead ReadConfigFile(const std::filesystem::path& path, std::size_t limit);

// Why a file of this type (st_mode) is not used as a file, in a few words ("a FIFO, not a
// file", ...); empty for a regular file.
std::string NotARegularFile(mode_t mode);

}  // namespace kavrik::platform
