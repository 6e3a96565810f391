// The decoder's window outputs handed to a window (the main window) instead of the standard
// output, while the squitter clock's restart stays with the program, whose timers run the clock
// (on the audio's time for a recording, on the main thread for the sound card).
#pragma once

#include <functional>

#include "protocol/ports.h"

namespace kavrik::program {

class DisplayPort : public protocol::WindowPort {
public:
    DisplayPort(protocol::WindowPort& window, std::function<void()> restartClock)
        : window_(window), restartClock_(std::move(restartClock)) {}

    void SetStatusLine(std::string_view text) override { window_.SetStatusLine(text); }
    void ShowListening() override { window_.ShowListening(); }
    void SetSquitterLine(std::string_view text) override { window_.SetSquitterLine(text); }
    void SetAircraftDetails(std::string_view text) override { window_.SetAircraftDetails(text); }
    void AircraftListInsert(int position, std::string_view flightId) override { window_.AircraftListInsert(position, flightId); }
    void AircraftListReset() override { window_.AircraftListReset(); }
    void PostSquitterUpdate(const protocol::SquitterRecord& record) override { window_.PostSquitterUpdate(record); }
    void PostSpectrumUpdate(const modem::SampleBlock& block) override { window_.PostSpectrumUpdate(block); }
    void RestartSquitterClockTimer() override {
        if (restartClock_) restartClock_();
    }
    void WindowTextChanged() override { window_.WindowTextChanged(); }
    void FrameFlushed(std::string_view text) override { window_.FrameFlushed(text); }

private:
    protocol::WindowPort& window_;
    std::function<void()> restartClock_;
};

}  // namespace kavrik::program
