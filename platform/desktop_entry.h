// Freedesktop desktop entries, the Linux shortcuts: a program to start (Type=Application) or
// an address to open (Type=Link), written as "<path>.desktop".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavrik::platform {

struct ApplicationEntry {
    std::string name;                    // shown name
    std::string program;                 // the program to start
    std::vector<std::string> arguments;  // its arguments, one by one
    std::string icon;                    // icon file; empty: none
    std::string workingFolder;           // empty: none
    std::string comment;                 // a tooltip line; empty: none
    std::string categories;              // menu categories, ";"-separated; empty: none
    std::string startupWmClass;          // the window class the program's windows carry; empty: none
};

struct LinkEntry {
    std::string name;
    std::string url;
};

// The entry's text, lines ending with "\n". Values are escaped as the Desktop Entry rules
// require: "\\", "\n", "\t", "\r" for the string values, and in Exec each argument quoted when
// it holds a reserved character, with "%" doubled.
std::string DesktopEntryText(const ApplicationEntry& entry);
std::string DesktopEntryText(const LinkEntry& entry);

// One argument of Exec, before the string escaping: as it is when it needs no quotes, else in
// double quotes with '"', '`', '$' and '\' preceded by a backslash; '%' becomes "%%".
std::string QuoteExecArgument(std::string_view argument);
// The escaping of a string value: '\' "\\", newline "\n", tab "\t", carriage return "\r".
std::string EscapeEntryValue(std::string_view value);

// Splits a command-line tail into arguments: blanks and tabs separate them, a double-quoted
// run keeps its blanks (the quotes themselves are dropped).
std::vector<std::string> SplitArguments(std::string_view text);

// Writes the text as the file, replacing any earlier file atomically; false when it cannot.
bool WriteDesktopEntry(const std::string& path, std::string_view text);

}  // namespace kavrik::platform
