// Writing the installer's own files (setup.log, error.log).
#pragma once

#include <string>
#include <string_view>

namespace kavrik::setup {

// Creates or truncates the file and writes the bytes. Throws FileException(path, 5) when the
// file cannot be opened, written or closed completely.
void WriteTextFile(const std::string& path, std::string_view bytes);

}  // namespace kavrik::setup
