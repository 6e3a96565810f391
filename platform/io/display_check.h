// Whether a window can be shown, decided before the GUI toolkit is started: the toolkit ends the
// process (abort, after several lines of advice) when the display it was told to use cannot be
// reached, so every program that may show a window asks here first and, told Usable, starts
// the toolkit on the platform found (UseDisplayPlatform).
//
// A display counts as usable when it answers: an X server is connected to (with its
// authorisation, through libxcb when it can be loaded, else its socket), a Wayland socket
// accepts a connection, and any other platform the toolkit is told to use (QT_QPA_PLATFORM,
// "offscreen" say) has its plugin installed. With QT_QPA_PLATFORM a list ("wayland;xcb"), the
// first that is usable is taken.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kavrik::platform {

struct DisplayCheck {
    enum class Outcome {
        None,         // no display is named: the program runs without windows
        Usable,       // `platform` can be started
        Unreachable,  // one is named but cannot be used: `problem` says why, in a few words
    };
    Outcome outcome = Outcome::None;
    std::string platform;  // the toolkit's platform to start on: "xcb", "wayland", "offscreen", ...
    std::string problem;   // "the X display \":77\" cannot be reached", ...
    // The connection the check made to an X server, open while this is held. Keep it until the
    // toolkit has connected (the application object is made): an X server that resets when its
    // last client leaves would turn the toolkit away during the reset, and the toolkit ends the
    // process then. Let it go before an exec.
    std::shared_ptr<void> connection;
};

// The value of an environment variable, empty when unset.
using VariableSource = std::function<std::string(const std::string& name)>;

DisplayCheck CheckDisplay(const VariableSource& variable);
// The same with the process's own environment.
DisplayCheck CheckDisplay();

// Makes the toolkit start on the platform found (QT_QPA_PLATFORM, also for the programs this
// one starts), so that the first window cannot take the process down. Call before the
// application object is made, with a Usable check.
void UseDisplayPlatform(const DisplayCheck& check);

}  // namespace kavrik::platform
