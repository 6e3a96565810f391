/*
 * Parses the record once, in the constructor, into a normalized copy in text_. Every query
 * searches that string again. Lines is the basis of Count and Line, and Complete uses it to check
 * the path sections; Load adds reading the file and checking completeness.
 */
#include "uninstall/record_text.h"

#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"

namespace kavrik::uninstall {

namespace {
constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kLineEnd = "\r\n";

std::string Joined(std::string_view a, std::string_view b, std::string_view c) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}
}  // namespace

// Example: the lines "[A]", "", ";c" and "x=1", each ending with CR LF, followed by "end" with no
// line end, become "[A]" and "x=1" with their CR LF, followed by "end".
RecordText::RecordText(std::string_view bytes) {
    text_.reserve(bytes.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = bytes.find(kLineEnd, start);
        if (end == npos) break;
        const std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.front() != ';') {
            text_ += line;
            text_ += kLineEnd;
        }
        start = end + kLineEnd.size();
    }
    // The tail is kept even when it starts with ";". Its presence makes Complete fail, because the
    // text then does not end with CR LF.
    text_ += bytes.substr(start);
}

RecordText RecordText::Load(const std::string& path) {
    const auto bytes = setupsupport::ReadWholeFile(path);
    if (!bytes) throw setupsupport::FileException(path, setupsupport::FileException::kCannotOpen);
    RecordText record(*bytes);
    if (!record.Complete()) throw setupsupport::FileException(path, setupsupport::FileException::kCannotOpen);
    return record;
}

bool RecordText::Complete() const {
    constexpr std::string_view kCommon = "[COMMON]\r\n";
    constexpr std::string_view kSections[] = {"SHAREDFILES", "STDFILES", "APPFILES", "APPFOLDERS",
                                              "APPDIR",      "REGENTRY", "REGDLLS"};
    constexpr std::string_view kPathSections[] = {"SHAREDFILES", "STDFILES", "APPFILES", "APPFOLDERS", "APPDIR", "REGDLLS"};
    const std::string_view text(text_);
    if (!text.starts_with(kCommon) || !text.ends_with(kLineEnd)) return false;
    // The search starts at the CR LF that closes "[COMMON]", so the first following header bounds
    // the common section. For "[COMMON]" directly followed by "[X]", it is found at once, the
    // section is empty, and Application_Name is missing.
    const std::size_t commonEnd = text.find("\r\n[", kCommon.size() - kLineEnd.size());
    // The leading CR LF means the key must start a line; when no later header exists, the whole
    // text is searched.
    if (text.substr(0, commonEnd).find("\r\nApplication_Name=") == npos) return false;
    for (const auto section : kSections) {
        const std::string header = Joined("\r\n[", section, "]\r\n");
        if (text.find(header) == npos) return false;
    }
    for (const auto section : kPathSections) {
        for (const auto line : Lines(section)) {
            // Each listed path must be absolute and hold no NUL byte, which a C string would cut
            // off.
            if (!line.starts_with('/') || line.find('\0') != npos) return false;
        }
    }
    return true;
}

std::vector<std::string_view> RecordText::Lines(std::string_view section) const {
    const std::string_view text(text_);
    std::vector<std::string_view> lines;
    const std::string header = Joined("[", section, "]");
    const std::size_t at = text.find(header);
    if (at == npos) return lines;
    const std::size_t headerEnd = text.find(kLineEnd, at + header.size());
    if (headerEnd == npos) return lines;
    std::size_t start = headerEnd + kLineEnd.size();
    while (start < text.size()) {
        const std::size_t end = text.find(kLineEnd, start);
        const std::string_view line = text.substr(start, end == npos ? npos : end - start);
        // A line starting with "[" ends the section; the last line may lack its CR LF when it is
        // the tail of the text.
        if (!line.empty() && line.front() == '[') break;
        lines.push_back(line);
        if (end == npos) break;
        start = end + kLineEnd.size();
    }
    return lines;
}

std::size_t RecordText::Count(std::string_view section) const { return Lines(section).size(); }

// The section is split again on every call, so a loop over all indices repeats that work for each
// index.
std::string RecordText::Line(std::string_view section, std::size_t index) const {
    const auto lines = Lines(section);
    return index < lines.size() ? std::string(lines[index]) : std::string();
}

std::string RecordText::Lookup(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const std::string_view text(text_);
    const std::string header = Joined("[", section, "]");
    const std::size_t at = text.find(header);
    if (at == npos) return ReplaceRecordEscapes(defaultValue);
    const std::size_t from = at + header.size();
    const std::size_t next = text.find('[', from);
    const std::size_t limit = next == npos ? text.size() : next;
    const std::string needle = Joined(kLineEnd, key, "=");
    const std::size_t found = text.find(needle, from);
    // A match after the next "[" belongs to a later part of the text and gives the default.
    if (found == npos || found >= limit) return ReplaceRecordEscapes(defaultValue);
    // The rest of the line: up to its CR LF (a lone CR belongs to the value).
    const std::size_t valueStart = found + needle.size();
    const std::size_t valueEnd = text.find(kLineEnd, valueStart);
    return ReplaceRecordEscapes(text.substr(valueStart, valueEnd == npos ? npos : valueEnd - valueStart));
}

// Example: "a\rb" gives a, LF, CR, b. A backslash at the very end, and any other escape such as
// "\n", are copied unchanged.
std::string ReplaceRecordEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == 'r') {
                out += "\n\r";
                ++i;
                continue;
            }
            if (text[i + 1] == 't') {
                out += '\t';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace kavrik::uninstall
