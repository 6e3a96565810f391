/*
 * Collects one burst's text in frameText_ and, at FlushFrame, hands it to the window port, puts it
 * in front of the window text and, if enabled, writes it to the daily log. frameText_ is used only
 * on the capture thread; windowText_ is shared and guarded by windowTextLock_.
 */
#include "protocol/output_sink.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "protocol/printf_text.h"

namespace kavrik::protocol {

OutputSink::OutputSink(WindowPort& window, LogPort& log, const DisplayOptions& options)
    : window_(window), log_(log), options_(options) {
    frameText_.reserve(kFrameTextCapacity);
}

void OutputSink::Print(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    // The room is taken before control characters are expanded, so the cut applies to the shown
    // text and the frame text never exceeds its capacity.
    const std::size_t room = kFrameTextCapacity - frameText_.size();
    // Fields taken from the air reach the terminal and the log through here.
    frameText_.append(std::string_view(ShowControlCharacters(text)).substr(0, room));
}

void OutputSink::PrintFrame(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    if (!text.empty()) Print(text);
}

void OutputSink::FlushFrame() {
    // Order matters here: WriteDailyLog reads frameText_, so clearing must come last.
    if (frameText_.empty()) return;
    window_.FrameFlushed(frameText_);
    AppendWindowText(frameText_);
    if (options_.logToDisk) WriteDailyLog();
    frameText_.clear();
}

int OutputSink::AppendWindowText(std::string_view text) {
    if (text.empty()) return 0;
    {
        std::lock_guard lock(windowTextLock_);
        std::string updated;
        // With 100000 old characters and 500 new ones, the result holds 80500, with the newest
        // text first.
        const std::size_t kept = std::min(windowText_.size(), kOlderWindowTextKept);
        updated.reserve(text.size() + kept);
        updated.append(text);
        updated.append(windowText_, 0, kept);
        windowText_.swap(updated);
    }
    // The port is notified only after the lock is released.
    window_.WindowTextChanged();
    return static_cast<int>(text.size());
}

void OutputSink::WriteDailyLog() { log_.WriteDailyLog(frameText_); }

std::string OutputSink::WindowText() const {
    std::lock_guard lock(windowTextLock_);
    return windowText_;
}

void OutputSink::ClearWindowText() {
    {
        std::lock_guard lock(windowTextLock_);
        windowText_.clear();
    }
    window_.WindowTextChanged();
}

}  // namespace kavrik::protocol
