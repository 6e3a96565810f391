// Replacing a small file so that a crash or a kill at any moment leaves either the old contents
// or the new ones, never a torn file: the bytes go to NAME.new beside the file, reach the disk
// and are renamed over it (with the old file's permissions and owner). Around that:
//  - a symbolic link is followed: the file it points to is replaced and the link stays a link;
//  - a file that nobody may write (no write permission bit, or not writable for us) is left
//    alone, the way its owner wants it;
//  - in a folder where no new file can be made, a writable file is rewritten in place (the
//    only way left; a crash in the middle of it can tear the file);
//  - a NAME.new left over from an earlier crash is removed before the new one is written.
// The old file is never removed or emptied. Nothing is printed: the caller reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kavrik::platform {

// Empty when saved; otherwise a short reason ("the file is read-only", "Permission denied").
std::string SaveFileSafely(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace kavrik::platform
