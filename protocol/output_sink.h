// The text path: while a burst is decoded every layer appends its lines to the frame text;
// at the end of the burst FlushFrame puts the frame text in front of the window text and,
// with "Log to Disk" on, into the daily log.
//
// Threads: the frame-text operations (Print, PrintFrame, FrameText, FrameTextLength,
// FlushFrame, WriteDailyLog) belong to the capture thread. WindowText and ClearWindowText may
// be called from any thread; the window text is guarded by a lock of its own.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/display_options.h"
#include "protocol/ports.h"

namespace kavrik::protocol {

class OutputSink {
public:
    // Characters the frame text holds; text beyond is cut off.
    static constexpr std::size_t kFrameTextCapacity = 9999;
    // Characters of older window text kept behind each new flush.
    static constexpr std::size_t kOlderWindowTextKept = 80000;

    // The ports and options must outlive the sink.
    OutputSink(WindowPort& window, LogPort& log, const DisplayOptions& options);

    // Appends text up to its first NUL (if any), its control characters shown harmlessly
    // (ShowControlCharacters), cut at the frame text's capacity.
    void Print(std::string_view text);
    void PrintFrame(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string_view FrameText() const { return frameText_; }
    int FrameTextLength() const { return static_cast<int>(frameText_.size()); }

    // Hands the frame text to the window port as flushed, moves it in front of the window text
    // (and to the daily log when "Log to Disk" is on) and empties it. Does nothing when the
    // frame text is empty.
    void FlushFrame();
    // Puts text in front of the window text, keeping at most kOlderWindowTextKept characters of
    // the old text behind it. Returns the number of characters added.
    int AppendWindowText(std::string_view text);
    // Appends the frame text to the daily log whatever the option; the frame text stays.
    void WriteDailyLog();

    std::string WindowText() const;
    void ClearWindowText();

private:
    WindowPort& window_;
    LogPort& log_;
    const DisplayOptions& options_;
    std::string frameText_;
    mutable std::mutex windowTextLock_;
    std::string windowText_;
};

}  // namespace kavrik::protocol
