// The installation package "setup.zip": entries found by name (without regard to case) and
// extracted to files in blocks of kBlockSize bytes through one buffer that lives as long as the
// package is open.
//
// An extraction writes a temporary file beside the destination and renames it into place only
// after the whole entry was read and its CRC matched, so a damaged entry never leaves a partly
// written file in place of a good one. The file gets the entry's permission bits (0644 when the
// entry has none) and its date as the last-write time (the zip's local time read as local time).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/zip_reader.h"

namespace kavrik::setup {

class PackageArchive {
public:
    static constexpr std::size_t kBlockSize = 16384;
    static constexpr const char* kFileName = "setup.zip";

    // Throws FileException(kFileName, 1) when the file is missing or no readable zip archive.
    explicit PackageArchive(const std::string& path);

    bool Locate(const std::string& entryName);
    // Extracts the current entry to `path`; true only when it was written completely (as many
    // bytes as the zip directory gives) and its CRC matched. Otherwise failure() says why.
    bool Extract(const std::string& path);

    // Why the last Extract failed: kDamaged for an entry whose data or CRC is wrong, else the
    // reason the file could not be written ("The disk is full", "Permission denied", ...).
    const std::string& failure() const { return failure_; }
    static constexpr const char* kDamaged = "Damaged in setup.zip (its data or CRC is wrong)";

private:
    std::unique_ptr<platform::ZipReader> zip_;
    std::vector<char> buffer_;
    bool located_ = false;
    std::string failure_;
};

}  // namespace kavrik::setup
