// The window side of a headless run: each burst's text goes to standard output as it is
// flushed; with --status the status line changes go to standard error. Called on the capture
// thread; writes whole lines under a lock of its own.
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/ports.h"

namespace kavrik::program {

class HeadlessWindow : public protocol::WindowPort {
public:
    // Burst texts go to `out`; notices, and status lines when `showStatus`, to `err`.
    // `restartClock` (re)starts the 1-second squitter clock timer; it is called on the capture
    // thread and must hand the restart to the timers' thread when that is another one.
    HeadlessWindow(std::FILE* out, std::FILE* err, bool showStatus, bool crlf, std::function<void()> restartClock);

    void SetStatusLine(std::string_view text) override { Status(text); }
    void ShowListening() override { Status("Listening"); }
    void SetSquitterLine(std::string_view text) override { Status(text); }
    void SetAircraftDetails(std::string_view) override {}
    void AircraftListInsert(int, std::string_view) override {}
    void AircraftListReset() override {}
    void PostSquitterUpdate(const protocol::SquitterRecord&) override {}
    void PostSpectrumUpdate(const modem::SampleBlock&) override {}
    void RestartSquitterClockTimer() override {
        if (restartClock_) restartClock_();
    }
    void WindowTextChanged() override {}
    void FrameFlushed(std::string_view text) override;

    // A line of the program's own on the error output (shown whatever --status says).
    void Notice(std::string_view text);

private:
    void Status(std::string_view text);

    std::FILE* out_;
    std::FILE* err_;
    bool showStatus_;
    bool crlf_;
    std::function<void()> restartClock_;
    std::mutex lock_;
};

}  // namespace kavrik::program
