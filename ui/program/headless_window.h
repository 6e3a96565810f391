// The window side of a headless run: each burst's text goes to standard output as it is
// flushed; with --status the status line changes go to standard error. Called on the capture
// thread; writes whole lines under a lock of its own.
//
// Writes go through platform::WriteAll: a reader that stops reading holds up a write only until
// a wake descriptor (SetWake) fires. The first failed write to the text output is handed to the
// `outputFailed` callback (SetOutputFailed) with its errno, and nothing more is written there;
// a failing error output is ignored, as there is nowhere left to tell.
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ports.h"

namespace kavrik::program {

class HeadlessWindow : public protocol::WindowPort {
public:
    // Burst texts go to `out`; notices, and status lines when `showStatus`, to `err`.
    HeadlessWindow(std::FILE* out, std::FILE* err, bool showStatus, bool crlf);

    void SetStatusLine(std::string_view text) override { Status(text); }
    void SetSquitterLine(std::string_view text) override { Status(text); }
    void SetAircraftDetails(std::string_view) override {}
    void AircraftListInsert(int, std::string_view) override {}
    void AircraftListReset() override {}
    void PostSquitterUpdate(const protocol::SquitterRecord&) override {}
    void WindowTextChanged() override {}
    void FrameFlushed(std::string_view text) override;

    // A line of the program's own on the error output (shown whatever --status says).
    void Notice(std::string_view text);
    // Text as it stands on the error output (a progress line).
    void ErrorText(std::string_view text);

    // Set before the first write.
    void SetWake(std::vector<int> fds) { wake_ = std::move(fds); }
    void SetOutputFailed(std::function<void(int error)> failed) { outputFailed_ = std::move(failed); }

private:
    void Status(std::string_view text);
    void WriteError(std::string_view text);

    std::FILE* out_;
    std::FILE* err_;
    bool showStatus_;
    bool crlf_;
    std::vector<int> wake_;
    std::function<void(int error)> outputFailed_;
    bool outputBroken_ = false;
    std::mutex lock_;
};

}  // namespace kavrik::program
