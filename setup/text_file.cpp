#include "setup/text_file.h"

#include <cstdio>

#include "setupsupport/file_exception.h"

namespace kavrik::setup {

void WriteTextFile(const std::string& path, std::string_view bytes) {
    using setupsupport::FileException;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw FileException(path, FileException::kDiskFull);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw FileException(path, FileException::kDiskFull);
}

}  // namespace kavrik::setup
