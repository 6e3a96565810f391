// kavrik with its main window: the window is the decoder's window port, the receiver starts
// once it is shown, and the program ends when the user confirms "Really Exit ?" (or at
// SIGINT, SIGTERM or SIGHUP, without asking). A recording plays at its own speed unless --fast; at its
// end the window stays open with its text and says so in the status line.
//
// Threads: construct and use on the main thread, which runs the Qt event loop.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "decoder_window.h"
#include "modem/audio_device.h"
#include "platform/dialog/message_boxes.h"
#include "program_options.h"
#include "receiver_program.h"
#include "ui/map/atlas_plotter.h"
#include "ui/map/map_window_factory.h"
#include "window_settings.h"

namespace kavrik::window {

class WindowProgram {
public:
    // `device` stands in for the sound card (tests). `boxes` must outlive the program.
    WindowProgram(program::ProgramOptions options, platform::MessageBoxes& boxes,
                  std::unique_ptr<modem::AudioDevice> device = nullptr);
    ~WindowProgram();

    // As ReceiverProgram::OpenInput.
    std::string OpenInput();
    // Shows the window and starts the receiver. `ended` runs once a recording has played to
    // its end, just before the window says so.
    void Start(std::function<void()> ended = {});
    // SIGINT, SIGTERM or SIGHUP: stop as at a confirmed exit, without asking.
    void StopWithoutAsking();
    // The display has gone and the process is ending: the system table is saved, with one line
    // on standard error saying so.
    void SaveAtLostDisplay();
    // What a confirmed exit does after the receiver has stopped (default: end the event loop
    // with status 0).
    void SetEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }

    DecoderWindow& Window() { return window_; }
    program::ReceiverProgram& Program() { return program_; }
    ui::AtlasPlotter& Atlas() { return atlas_; }
    ui::MapWindowFactory& Maps() { return maps_; }

private:
    platform::MessageBoxes& boxes_;
    std::function<void()> endProgram_;
    WindowSettings settings_;
    DecoderWindow window_;
    std::filesystem::path configs_;  // where the system table is saved
    program::ReceiverProgram program_;
    ui::MapWindowFactory maps_;
    ui::AtlasPlotter atlas_;
};

// The whole run with a window; returns the exit status.
int RunWindowProgram(int argc, char** argv, program::ProgramOptions options);

}  // namespace kavrik::window
