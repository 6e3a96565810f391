// Writing the installer's own files (setup.log, error.log).
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace kavrik::setup {

// Creates or truncates the file and writes the bytes. Throws FileException(path, 5) when the
// file cannot be opened, written or closed completely; its report names the real reason
// (WriteErrorText).
void WriteTextFile(const std::string& path, std::string_view bytes);

// Why a file could not be made or written: "The disk is full" when it is (or the user's quota
// is), otherwise the system's text for the error ("Permission denied", "File name too long").
inline std::string WriteErrorText(int error) {
    if (error == ENOSPC || error == EDQUOT) return "The disk is full";
    return std::strerror(error);
}

}  // namespace kavrik::setup
