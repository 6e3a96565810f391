#include "headless_window.h"

namespace kavrik::program {

HeadlessWindow::HeadlessWindow(std::FILE* out, std::FILE* err, bool showStatus, bool crlf, std::function<void()> restartClock)
    : out_(out), err_(err), showStatus_(showStatus), crlf_(crlf), restartClock_(std::move(restartClock)) {}

void HeadlessWindow::FrameFlushed(std::string_view text) {
    std::lock_guard guard(lock_);
    if (crlf_) {
        std::fwrite(text.data(), 1, text.size(), out_);
    } else {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) std::fputc(text[i], out_);
    }
    std::fflush(out_);
}

void HeadlessWindow::Status(std::string_view text) {
    if (showStatus_) Notice(text);
}

void HeadlessWindow::Notice(std::string_view text) {
    std::lock_guard guard(lock_);
    std::fprintf(err_, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(err_);
}

}  // namespace kavrik::program
