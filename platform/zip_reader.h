// Read access to a zip archive: find an entry by name (without regard to case) and read its
// data in blocks, with the CRC checked when the entry is closed.
//
// A thin owner of one minizip reader handle; everything it reports comes from the archive, so
// any damaged or hostile archive gives a failure, never a crash. One object is used by one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kavrik::platform {

struct ZipEntryInfo {
    std::uint64_t size = 0;            // uncompressed bytes, as the directory says
    std::tm localTime{};               // the entry's date and time (local time, no zone)
    std::optional<unsigned> unixMode;  // permission bits, when the entry was stored on Unix
};

class ZipReader {
public:
    // Nothing when the file is missing or is no readable zip archive.
    static std::unique_ptr<ZipReader> Open(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Makes the entry of that name (compared without regard to case) the current one.
    bool Locate(const std::string& name);
    std::optional<ZipEntryInfo> CurrentInfo();

    // Reading the current entry: OpenEntry, then Read until it returns 0 (end) or nothing
    // (damaged data), then CloseEntry, which is false when the data read to the end did not
    // match the entry's CRC. (An entry closed before its end is not checked.)
    bool OpenEntry();
    std::optional<std::size_t> Read(std::span<char> buffer);
    bool CloseEntry();

private:
    explicit ZipReader(void* handle) : handle_(handle) {}
    void* handle_;
    bool entryOpen_ = false;
};

}  // namespace kavrik::platform
