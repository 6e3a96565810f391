/*
 * Writes each flushed burst text to the text output, and notices, status and progress text to the
 * error output. Every write happens under one lock, so texts from different calls come out whole.
 */
#include "headless_window.h"

#include "platform/io/interruptible_io.h"

namespace kavrik::program {

HeadlessWindow::HeadlessWindow(std::FILE* out, std::FILE* err, bool showStatus, bool crlf)
    : out_(out), err_(err), showStatus_(showStatus), crlf_(crlf) {}

void HeadlessWindow::FrameFlushed(std::string_view text) {
    std::string converted;
    // Without --crlf a CR is dropped only where an LF follows it: "a\r\nb" becomes "a\nb", and a
    // lone CR stays.
    if (!crlf_) {
        converted.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) converted += text[i];
        text = converted;
    }
    int error = 0;
    {
        std::lock_guard guard(lock_);
        if (outputBroken_) return;
        // Empties whatever stdio still buffers for the stream before the direct descriptor write,
        // so that buffered text stays ahead of this one.
        std::fflush(out_);
        const platform::IoResult r = platform::WriteAll(fileno(out_), text, wake_);
        if (r.status != platform::IoStatus::Failed) return;
        outputBroken_ = true;
        error = r.error;
    }
    // Outside the lock: the handler reports on the error output.
    if (outputFailed_) outputFailed_(error);
}

void HeadlessWindow::Status(std::string_view text) {
    if (showStatus_) Notice(text);
}

void HeadlessWindow::Notice(std::string_view text) {
    std::string line(text);
    line += '\n';
    std::lock_guard guard(lock_);
    WriteError(line);
}

void HeadlessWindow::ErrorText(std::string_view text) {
    std::lock_guard guard(lock_);
    WriteError(text);
}

void HeadlessWindow::WriteError(std::string_view text) {
    std::fflush(err_);
    platform::WriteAll(fileno(err_), text, wake_);
}

}  // namespace kavrik::program
