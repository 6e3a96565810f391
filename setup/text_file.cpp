/*
 * Writes a whole byte buffer to a file and turns an open, write or close failure into one
 * FileException carrying the reason.
 */
#include "setup/text_file.h"

#include <cstdio>

#include "setupsupport/file_exception.h"

namespace kavrik::setup {

void WriteTextFile(const std::string& path, std::string_view bytes) {
    using setupsupport::FileException;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw FileException(path, FileException::kDiskFull, WriteErrorText(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is kept right after fwrite because fclose may change it.
    const int writeError = written ? 0 : errno;
    const bool closed = std::fclose(file) == 0;
    const int error = writeError != 0 ? writeError : errno;
    // A failure that left errno at 0 is reported as ENOSPC, "The disk is full".
    if (!written || !closed) throw FileException(path, FileException::kDiskFull, WriteErrorText(error == 0 ? ENOSPC : error));
}

}  // namespace kavrik::setup
