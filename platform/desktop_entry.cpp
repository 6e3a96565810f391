/*
 * Builds the text of desktop entries and writes it to a file. String values pass through
 * EscapeEntryValue, while Exec is first assembled from QuoteExecArgument pieces and then escaped
 * as a whole, like any other value. SplitArguments reads a command-line tail back into arguments.
 */
#include "platform/desktop_entry.h"

#include "platform/pending_file.h"

namespace kavrik::platform {

namespace {

// The characters that force an argument into quotes, among them blank, tab and the shell's special
// characters.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::string Line(std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    line += EscapeEntryValue(value);
    line += '\n';
    return line;
}

}  // namespace

std::string EscapeEntryValue(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string QuoteExecArgument(std::string_view argument) {
    // An empty argument is quoted too, so that it survives as an argument of its own.
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    std::string out;
    if (quote) out += '"';
    for (const char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        // Percent is doubled whether or not the argument is quoted: 50% becomes 50%%.
        if (c == '%') out += '%';
    }
    if (quote) out += '"';
    return out;
}

std::vector<std::string> SplitArguments(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : text) {
        // Quotes only toggle and are dropped, and there are no backslash escapes. A quote still
        // marks an argument, so a b"c d" gives a and bc d, and "" gives one empty argument.
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) out.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) out.push_back(std::move(current));
    return out;
}

std::string DesktopEntryText(const ApplicationEntry& entry) {
    std::string exec = QuoteExecArgument(entry.program);
    for (const auto& argument : entry.arguments) {
        exec += ' ';
        exec += QuoteExecArgument(argument);
    }
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += Line("Name", entry.name);
    // Exec is escaped twice, once per argument and once as a value, so a backslash in a quoted
    // argument ends up as four.
    text += Line("Exec", exec);
    if (!entry.icon.empty()) text += Line("Icon", entry.icon);
    if (!entry.workingFolder.empty()) text += Line("Path", entry.workingFolder);
    if (!entry.comment.empty()) text += Line("Comment", entry.comment);
    if (!entry.categories.empty()) {
        // The list ends with its separator.
        text += Line("Categories", entry.categories.back() == ';' ? entry.categories : entry.categories + ";");
    }
    if (!entry.startupWmClass.empty()) text += Line("StartupWMClass", entry.startupWmClass);
    return text;
}

std::string DesktopEntryText(const LinkEntry& entry) {
    std::string text = "[Desktop Entry]\nType=Link\n";
    text += Line("Name", entry.name);
    text += Line("URL", entry.url);
    return text;
}

bool WriteDesktopEntry(const std::string& path, std::string_view text) {
    auto file = PendingFile::Create(path);
    // Stops at the first step that fails; the file is committed with mode 0644.
    return file && file->Write(text) && file->Commit(0644, std::nullopt);
}

}  // namespace kavrik::platform
