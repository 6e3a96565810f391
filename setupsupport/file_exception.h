// A file that cannot be used. Reported as the code's text, ": " and the file name in double
// quotes, with the caption "Error".
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace kavrik::setupsupport {

class FileException : public std::exception {
public:
    enum Code : std::int32_t {
        kNone = 0,
        kFileNotFound = 1,
        kCannotOpen = 2,
        kReadError = 3,
        kSeekError = 4,
        kDiskFull = 5,
        kEndOfFile = 6,
    };

    FileException(std::string fileName, std::int32_t code);
    // A file that opens but cannot be used as it is: `reason` stands in the report where the
    // code's text would.
    FileException(std::string fileName, std::int32_t code, std::string reason);

    const std::string& fileName() const { return fileName_; }
    std::int32_t code() const { return code_; }
    std::string ReportText() const;
    const char* what() const noexcept override { return report_.c_str(); }

    // "No error occurred" ... "The end of file was reached"; "Unknown error" for other codes.
    static const char* CodeText(std::int32_t code);
    static constexpr const char* kCaption = "Error";

private:
    std::string fileName_;
    std::int32_t code_;
    std::string reason_;
    std::string report_;
};

}  // namespace kavrik::setupsupport
