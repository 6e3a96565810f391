// Builds small zip packages for the tests with minizip's writer (the product only reads zips).
#pragma once

#include <minizip/zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kavrik::testing {

struct ZipEntry {
    std::string name;
    std::string bytes;
    // Local date and time of the entry: year, month 1-12, day, hour, minute, second.
    int year = 2024, month = 3, day = 15, hour = 12, minute = 30, second = 0;
    bool stored = false;    // no compression, so a test can find and damage the data
    unsigned unixMode = 0;  // permission bits kept in the entry; 0: none
};

inline void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) throw std::runtime_error("zipOpen failed");
    for (const auto& e : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<uInt>(e.year);
        info.tmz_date.tm_mon = static_cast<uInt>(e.month - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(e.day);
        info.tmz_date.tm_hour = static_cast<uInt>(e.hour);
        info.tmz_date.tm_min = static_cast<uInt>(e.minute);
        info.tmz_date.tm_sec = static_cast<uInt>(e.second);
        info.external_fa = static_cast<uLong>(e.unixMode) << 16;
        const int method = e.stored ? 0 : Z_DEFLATED;
        // Made on Unix (host 3) when the entry keeps permission bits.
        const uLong versionMadeBy = e.unixMode != 0 ? (3u << 8) | 20u : 20u;
        if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, Z_DEFAULT_COMPRESSION, 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, 0, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("writing a zip entry failed");
        }
    }
    zipClose(zip, nullptr);
}

}  // namespace kavrik::testing
