/*
 * Reads entries of a zip archive through minizip: Locate selects an entry by name, CurrentInfo
 * reports its size, time and Unix mode, and OpenEntry followed by repeated Read calls yields its
 * uncompressed bytes. At most one entry is open at a time; entryOpen_ tracks it, so locating,
 * reopening or destroying closes it first.
 */
#include "platform/zip_reader.h"

#include <minizip/unzip.h>

#include <limits>

namespace kavrik::platform {

namespace {
// minizip's case-sensitivity argument, where 2 compares names without regard to case.
constexpr int kCaseInsensitive = 2;
// The host system in the high byte of the version-made-by field that stands for Unix.
constexpr unsigned kHostUnix = 3;
}  // namespace

std::unique_ptr<ZipReader> ZipReader::Open(const std::string& path) {
    unzFile file = unzOpen64(path.c_str());
    if (file == nullptr) return nullptr;
    return std::unique_ptr<ZipReader>(new ZipReader(file));
}

ZipReader::~ZipReader() {
    if (entryOpen_) unzCloseCurrentFile(handle_);
    unzClose(handle_);
}

bool ZipReader::Locate(const std::string& name) {
    if (entryOpen_) CloseEntry();
    return unzLocateFile(handle_, name.c_str(), kCaseInsensitive) == UNZ_OK;
}

std::optional<ZipEntryInfo> ZipReader::CurrentInfo() {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return std::nullopt;
    }
    ZipEntryInfo out;
    out.size = info.uncompressed_size;
    out.localTime.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    out.localTime.tm_min = static_cast<int>(info.tmu_date.tm_min);
    out.localTime.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    out.localTime.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    out.localTime.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    // minizip gives the full year and months counted from 0, so only the year is shifted for
    // struct tm; tm_isdst -1 leaves daylight time for mktime to decide.
    out.localTime.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    out.localTime.tm_isdst = -1;
    // Unix archivers keep st_mode in the upper 16 bits of the external attributes; masking with
    // 07777 keeps permission and special bits, so 0100755 gives 0755.
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16) & 07777u;
    // A zero mode counts as none given, and unixMode stays unset.
    if ((info.version >> 8) == kHostUnix && mode != 0) out.unixMode = mode;
    return out;
}

bool ZipReader::OpenEntry() {
    if (entryOpen_) CloseEntry();
    entryOpen_ = unzOpenCurrentFile(handle_) == UNZ_OK;
    return entryOpen_;
}

std::optional<std::size_t> ZipReader::Read(std::span<char> buffer) {
    if (!entryOpen_) return std::nullopt;
    // unzReadCurrentFile takes an unsigned length but returns an int count, so a request is capped
    // at the int maximum; a result of 0 marks the entry's end.
    const std::size_t ask = std::min<std::size_t>(buffer.size(), std::numeric_limits<int>::max());
    const int n = unzReadCurrentFile(handle_, buffer.data(), static_cast<unsigned>(ask));
    if (n < 0) return std::nullopt;
    return static_cast<std::size_t>(n);
}

bool ZipReader::CloseEntry() {
    if (!entryOpen_) return false;
    // The flag is cleared first, so the destructor never closes the same entry twice.
    entryOpen_ = false;
    // unzCloseCurrentFile reports a CRC mismatch when the whole entry was read, so this result
    // tells whether the bytes were intact.
    return unzCloseCurrentFile(handle_) == UNZ_OK;
}

}  // namespace kavrik::platform
