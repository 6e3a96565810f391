/*
 * Converts setup's byte texts to display strings and back, and reshapes licence and readme files
 * for a wrapping box. Line ends are unified first; then the lines of each hard-wrapped paragraph
 * are joined so that the box can rewrap them to its own width.
 */
#include "setup/wizard/setup_text.h"

#include <QStringList>

#include "platform/dialog/dialog_text.h"

namespace kavrik::setup::wizard {

QString FromSetupText(std::string_view bytes) { return platform::Utf8OrLatin1Text(bytes); }

// Typed text goes out as UTF-8.
std::string ToSetupText(const QString& text) { return text.toStdString(); }

QString FileTextForDisplay(std::string_view bytes) {
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            // CR followed by LF counts as one break, and a lone CR is also a break.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            lines += '\n';
        } else {
            lines += bytes[i];
        }
    }
    return FromSetupText(lines);
}

namespace {

bool IsUnderline(const QString& line) {
    // True only for a non-empty run of one repeated '=' or '-', such as "=====".
    if (line.isEmpty() || (line.front() != u'=' && line.front() != u'-')) return false;
    for (const QChar c : line) {
        if (c != line.front()) return false;
    }
    return true;
}

bool StandsAlone(const QString& line) { return line.trimmed().isEmpty() || line.front().isSpace() || IsUnderline(line); }

}  // namespace

QString JoinParagraphLines(const QString& text) {
    const QStringList lines = text.split(u'\n');
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const bool heading = i + 1 < lines.size() && IsUnderline(lines[i + 1]);
        // Example: "Hello" followed by "world" gives "Hello world"; "Title" above "=====" stays on
        // its own, and so does the line after the underline.
        const bool joins = i > 0 && !StandsAlone(line) && !heading && !StandsAlone(lines[i - 1]) &&
                           !lines[i - 1].endsWith(u'\\') && !(i > 1 && IsUnderline(lines[i - 1]));
        if (i > 0) out += joins ? u' ' : u'\n';
        // A joined line is trimmed so that its indentation does not become spaces inside the
        // sentence; a line that stands alone keeps its indentation.
        out += joins ? line.trimmed() : line;
    }
    return out;
}

}  // namespace kavrik::setup::wizard
