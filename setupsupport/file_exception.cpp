/*
 * Holds a file name, a numeric code and an optional reason, and builds the report text once in
 * each constructor so what() can return a pointer that lives as long as the exception.
 */
#include "setupsupport/file_exception.h"

#include <array>

namespace kavrik::setupsupport {

const char* FileException::CodeText(std::int32_t code) {
    static constexpr std::array<const char*, 7> kTexts{
        "No error occurred",
        "File not found",
        "Can not open file",
        "There was an error in read operation",
        "There was an error trying to set the file pointer",
        "The disk is full",
        "The end of file was reached",
    };
    // Negative codes and codes from 7 up give "Unknown error" rather than indexing the table.
    if (code < 0 || code >= static_cast<std::int32_t>(kTexts.size())) return "Unknown error";
    return kTexts[static_cast<std::size_t>(code)];
}

FileException::FileException(std::string fileName, std::int32_t code)
    : fileName_(std::move(fileName)), code_(code), report_(ReportText()) {}

FileException::FileException(std::string fileName, std::int32_t code, std::string reason)
    : fileName_(std::move(fileName)), code_(code), reason_(std::move(reason)), report_(ReportText()) {}

std::string FileException::ReportText() const {
    return (reason_.empty() ? std::string(CodeText(code_)) : reason_) + ": \"" + fileName_ + "\"";
}

}  // namespace kavrik::setupsupport
