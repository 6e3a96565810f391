#include "setup/package_archive.h"

#include <cstdint>
#include <ctime>

#include "platform/pending_file.h"
#include "setup/text_file.h"
#include "setupsupport/file_exception.h"

namespace kavrik::setup {

namespace {
constexpr mode_t kDefaultMode = 0644;
}

PackageArchive::PackageArchive(const std::string& path) : zip_(platform::ZipReader::Open(path)), buffer_(kBlockSize) {
    if (!zip_) throw setupsupport::FileException(kFileName, setupsupport::FileException::kFileNotFound);
}

bool PackageArchive::Locate(const std::string& entryName) {
    located_ = zip_->Locate(entryName);
    return located_;
}

bool PackageArchive::Extract(const std::string& path) {
    failure_.clear();
    if (!located_) return false;
    const auto info = zip_->CurrentInfo();
    if (!info) {
        failure_ = kDamaged;
        return false;
    }
    // One retry when the output file cannot be made at the first try.
    auto out = platform::PendingFile::Create(path);
    if (!out) out = platform::PendingFile::Create(path);
    if (!out) {
        failure_ = WriteErrorText(errno);
        return false;
    }
    if (!zip_->OpenEntry()) {
        failure_ = kDamaged;
        return false;
    }

    bool ok = true;
    bool writeFailed = false;
    std::uint64_t written = 0;
    while (true) {
        const auto n = zip_->Read(buffer_);
        if (!n) {
            ok = false;
            break;
        }
        if (*n == 0) break;
        if (!out->Write(std::span<const char>(buffer_.data(), *n))) {
            ok = false;
            writeFailed = true;
            break;
        }
        written += *n;
    }
    // Data that ends before the size the directory gives is damaged, and the zip library checks
    // the CRC only of an entry read to its end: both checks make a complete copy.
    if (written != info->size) ok = false;
    ok = zip_->CloseEntry() && ok;
    if (!ok) {
        failure_ = writeFailed ? WriteErrorText(out->error()) : kDamaged;
        return false;
    }

    std::tm local = info->localTime;
    const std::time_t when = std::mktime(&local);
    const mode_t mode = info->unixMode ? (*info->unixMode & 0777) : kDefaultMode;
    if (out->Commit(mode, when == static_cast<std::time_t>(-1) ? std::nullopt : std::optional(when))) return true;
    failure_ = WriteErrorText(out->error());
    return false;
}

}  // namespace kavrik::setup
