/*
 * Console message boxes print only the text, one flushed line per call, and answer every question
 * with the answer given at construction.
 */
#include "platform/dialog/message_boxes.h"

namespace kavrik::platform {

void ConsoleMessageBoxes::WriteLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ConsoleMessageBoxes::Show(QWidget*, std::string_view, std::string_view text, MessageIcon) { WriteLine(text); }

bool ConsoleMessageBoxes::AskYesNo(QWidget*, std::string_view, std::string_view text) {
    WriteLine(text);
    return answer_;
}

}  // namespace kavrik::platform
