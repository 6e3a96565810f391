// How kavrik and kavrik-window start and stop, the parts they share: the command line read and
// the requests answered at once (--help, --version, --list-devices), and the stop signals
// handed to the event loop.
//
// Threads: the main thread.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <optional>

#include "platform/io/signal_stop.h"
#include "program_options.h"

namespace kavrik::program {

struct CommandLineStart {
    std::optional<ProgramOptions> options;  // the run to make; without them, end with `status`
    int status = 0;
};

// Parses the command line (a mistake: one line "kavrik: ..." on standard error, status 2) and
// answers --help, --version and --list-devices on standard output.
CommandLineStart ReadCommandLine(int argc, char** argv);

// Runs `stop` once, on the thread of the event loop, when `signals` has caught a stop signal.
std::unique_ptr<QSocketNotifier> OnStopSignal(const platform::SignalStop& signals, std::function<void()> stop);

}  // namespace kavrik::program
