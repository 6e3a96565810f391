// Reader of the setup description and the language files: the whole file held as bytes,
// exactly as read.
//
// Lines end with CR LF; a line end is found by its CR, and the byte after it is taken to be
// the LF. Section, key and record rules (all exact case):
//  - section NAME is found at the first "[NAME]" anywhere in the file; its body runs from
//    there to the next "[" anywhere (inside a value too) or the end of the file;
//  - a key is found by the first "key=" anywhere in the body, even inside a longer key or a
//    value; its value runs to the next CR (or the body's end); nothing is trimmed;
//  - records are the lines after the header line up to a line starting with "["; only lines
//    ending with CR count, lines of white space only are skipped.
// Any byte string is a valid input; lookups are bounded by the text's length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrik::setup {

class IniText {
public:
    IniText() = default;
    explicit IniText(std::string bytes) : text_(std::move(bytes)) {}

    // The report of a file that has line feeds but not a single carriage return.
    static constexpr const char* kNeedsCrLf = "The file must have CR LF line ends (it has LF only)";

    // Reads folder + "/" + fileName (no "/" added when the folder is empty or ends with one).
    // Throws FileException(fileName, 2) when the file cannot be opened, and FileException with
    // kNeedsCrLf when it has line feeds but no carriage return at all.
    static IniText Load(std::string_view folder, std::string_view fileName);

    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Empty value: the default; "yes" or "true" in any case, or a value starting with "1": true.
    bool GetBool(std::string_view section, std::string_view key, bool defaultValue) const;

    std::size_t CountRecords(std::string_view section) const;
    // Record `index` counted from 0; nothing when there is none.
    std::optional<std::string> GetRecord(std::string_view section, std::size_t index) const;
    std::vector<std::string_view> Records(std::string_view section) const;

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace kavrik::setup
