// Descriptors 0, 1 and 2 that were closed when the program started. Left closed, the next file
// the program (or a library: the event loop's own pipes) opens would take the number and be
// read as standard input or written as standard output. Call first thing in main.
#pragma once

namespace kavrik::platform {

struct ClosedStandardDescriptors {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Puts /dev/null on each closed one (read-only on standard output, so that a write there
// fails instead of vanishing) and says which were closed.
ClosedStandardDescriptors ReserveStandardDescriptors();

}  // namespace kavrik::platform
