#include "setup/wizard/setup_text.h"

#include "platform/dialog/dialog_text.h"

namespace kavrik::setup::wizard {

QString FromSetupText(std::string_view bytes) { return platform::Utf8OrLatin1Text(bytes); }

std::string ToSetupText(const QString& text) { return text.toStdString(); }

QString FileTextForDisplay(std::string_view bytes) {
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            lines += '\n';
        } else {
            lines += bytes[i];
        }
    }
    return FromSetupText(lines);
}

}  // namespace kavrik::setup::wizard
