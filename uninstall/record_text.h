// The installation record "setup.log" as the uninstaller reads it.
//
// On reading, the text is split at each CR LF; empty lines and lines starting with ";" are
// dropped, every other line is kept with its CR LF, and text after the last line end is kept
// as it is. Then:
//  - section NAME starts at the first "[NAME]" in the text; its lines follow the header line up
//    to the next line starting with "[" or the end of the text;
//  - a key is found by CR LF + key + "=" between the end of "[NAME]" and the next "[" (exact
//    case); its value is the rest of that line (or the default when there is none), with "\r"
//    (backslash, r) replaced by LF CR and "\t" by a tab.
// Any byte string can be read; lookups are bounded by the text's length. Whether the bytes are
// a whole record as setup writes it is a question of its own (Complete): Load refuses any other.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavrik::uninstall {

class RecordText {
public:
    RecordText() = default;
    // Applies the reading rules to the bytes of a record file.
    explicit RecordText(std::string_view fileBytes);

    // Reads the file; throws FileException(path, 2) when it cannot be opened or is no complete
    // record, so a damaged record is treated as a missing one.
    static RecordText Load(const std::string& path);

    // A whole record: it starts with [COMMON] holding Application_Name, has every section
    // header ([SHAREDFILES] [STDFILES] [APPFILES] [APPFOLDERS] [APPDIR] [REGENTRY] [REGDLLS]) on
    // a line of its own, lists only absolute paths in the file, folder and library sections,
    // and ends with a line end. A record cut short, random bytes or an empty file are not.
    bool Complete() const;

    std::size_t Count(std::string_view section) const;
    // Line `index` counted from 0, without its line end; empty when there is none.
    std::string Line(std::string_view section, std::size_t index) const;
    std::vector<std::string_view> Lines(std::string_view section) const;
    std::string Lookup(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// "\r" becomes LF CR and "\t" a tab.
std::string ReplaceRecordEscapes(std::string_view text);

}  // namespace kavrik::uninstall
