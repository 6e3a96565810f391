/*
 * Turns a record text into a QString: every carriage return is dropped, leaving bare line feeds,
 * and the bytes are decoded with the local 8-bit codec.
 */
#include "uninstall/window/control_text.h"

namespace kavrik::uninstall {

QString ControlText(const std::string& text) {
    std::string line = text;
    std::erase(line, '\r');
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace kavrik::uninstall
