// Texts of the description, the language files and the files shown on the pages are bytes in
// no declared encoding. They are shown as UTF-8 where they are valid UTF-8 and as Latin-1
// otherwise, so every byte shows as a character and nothing is cut at a zero byte.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kavrik::setup::wizard {

QString FromSetupText(std::string_view bytes);
// What the user typed, as the description's texts are written.
std::string ToSetupText(const QString& text);
// A licence or readme file for a read-only text box: its line ends (CR LF, or a single LF or
// CR) become line breaks; every other byte is kept.
QString FileTextForDisplay(std::string_view bytes);
// A hard-wrapped text file for a box that wraps to its own width: the lines of one paragraph
// are joined with a blank. A line stays on its own when it is blank, indented (a table, a
// command), an underline of '=' or '-', the heading above one, or follows a line that is any
// of these or ends with a backslash.
QString JoinParagraphLines(const QString& text);

}  // namespace kavrik::setup::wizard
