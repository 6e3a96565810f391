/*
 * Writes only the text, as one line on standard error; the caption and icon are dropped.
 */
#include "uninstall/message_boxes.h"

#include <cstdio>

namespace kavrik::uninstall {

void ConsoleMessageBoxes::Show(const std::string& text, const std::string&, Icon) { std::fprintf(stderr, "%s\n", text.c_str()); }

}  // namespace kavrik::uninstall
