/*
 * Answers lookups on the raw bytes of a CR LF text by plain substring search. FindSection locates
 * a section's header and bounds its body, GetString searches that body for "key=", and GetBool and
 * the record functions build on those two. No parsed form is kept: every call searches the text
 * again, so CountRecords and GetRecord each rebuild the whole list of records through Records.
 * Load reads the file once and refuses a file whose line ends would defeat the CR-based search.
 */
#include "setup/ini_text.h"

#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"

namespace kavrik::setup {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Offsets into the text. The end can fall inside a value that holds a "[", since only the bracket
// is looked for.
struct Body {
    std::size_t begin;  // just after "[NAME]"
    std::size_t end;    // the next "[" or the end of the text
};

// Takes the first occurrence of "[NAME]". For "[A]x=1\r\n[B]" the body of A runs from offset 3 to
// offset 8, where the next "[" stands.
std::optional<Body> FindSection(std::string_view text, std::string_view section) {
    std::string header;
    header.reserve(section.size() + 2);
    header += '[';
    header += section;
    header += ']';
    const std::size_t at = text.find(header);
    if (at == npos) return std::nullopt;
    const std::size_t begin = at + header.size();
    const std::size_t next = text.find('[', begin);
    return Body{begin, next == npos ? text.size() : next};
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// ASCII-only case folding: bytes outside A to Z compare as they are, so the locale never matters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

IniText IniText::Load(std::string_view folder, std::string_view fileName) {
    auto bytes = setupsupport::ReadWholeFile(setupsupport::JoinPath(folder, fileName));
    if (!bytes) throw setupsupport::FileException(std::string(fileName), setupsupport::FileException::kCannotOpen);
    // Lines are found by their CR: a file saved with bare LF line ends would read as one long
    // line, and its values (paths among them) would run on over several lines.
    if (bytes->find('\n') != std::string::npos && bytes->find('\r') == std::string::npos) {
        throw setupsupport::FileException(std::string(fileName), setupsupport::FileException::kReadError,
                                          std::string(kNeedsCrLf));
    }
    return IniText(std::move(*bytes));
}

std::string IniText::GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const std::string_view text(text_);
    const auto body = FindSection(text, section);
    if (!body) return std::string(defaultValue);
    std::string needle(key);
    needle += '=';
    // The search starts at the body but does not stop at its end, so a hit at or past body->end
    // means the key is absent from this section and the default applies.
    const std::size_t at = text.find(needle, body->begin);
    if (at == npos || at >= body->end) return std::string(defaultValue);
    const std::size_t valueBegin = at + needle.size();
    const std::size_t cr = text.find('\r', valueBegin);
    // A value with no CR after it runs to the body's end. The max keeps the length from going
    // below zero when "key=" itself reaches past that end, giving an empty value.
    const std::size_t valueEnd = cr != npos ? cr : std::max(body->end, valueBegin);
    return std::string(text.substr(valueBegin, valueEnd - valueBegin));
}

bool IniText::GetBool(std::string_view section, std::string_view key, bool defaultValue) const {
    const std::string value = GetString(section, key, "");
    if (value.empty()) return defaultValue;
    if (EqualsIgnoringCase(value, "yes") || EqualsIgnoringCase(value, "true")) return true;
    // Any other non-empty value is false unless its first byte is '1', so "10" and "1abc" read as
    // true and "no" reads as false.
    return value.front() == '1';
}

std::vector<std::string_view> IniText::Records(std::string_view section) const {
    const std::string_view text(text_);
    std::vector<std::string_view> records;
    const auto body = FindSection(text, section);
    if (!body) return records;
    // The header line ends at the first CR after the header; the byte after it is its LF.
    const std::size_t headerEnd = text.find('\r', body->begin);
    if (headerEnd == npos) return records;
    // Skips the CR and the byte taken to be its LF. Any text after "]" on the header line is never
    // a record.
    std::size_t line = headerEnd + 2;
    while (line < text.size()) {
        const std::size_t cr = text.find('\r', line);
        if (cr == npos) break;  // a last line without its end is no record
        const std::string_view content = text.substr(line, cr - line);
        // Only a line that starts with "[" ends the section. A "[" later on a line does not,
        // unlike the body bound FindSection uses.
        if (!content.empty() && content.front() == '[') break;
        bool blank = true;
        for (char c : content) blank = blank && IsWhiteSpace(c);
        // The views point into text_, so they stay valid only while this IniText lives unchanged.
        if (!blank) records.push_back(content);
        line = cr + 2;
    }
    return records;
}

// Builds the full list just to count it, so it costs as much as Records.
std::size_t IniText::CountRecords(std::string_view section) const { return Records(section).size(); }

std::optional<std::string> IniText::GetRecord(std::string_view section, std::size_t index) const {
    const auto records = Records(section);
    if (index >= records.size()) return std::nullopt;
    return std::string(records[index]);
}

}  // namespace kavrik::setup
