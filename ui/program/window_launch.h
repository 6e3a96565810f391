// The window mode's entry: kavrik started with a display hands its whole command line to the
// program with the main window, kavrik-window, installed beside it. Keeping the window in a
// program of its own leaves the headless decoder free of the GUI libraries (their memory, their
// start-up).
#pragma once

#include <cstdio>

namespace kavrik::program {

// True when a window can be shown: an X11 or Wayland display is named, or a Qt platform is
// chosen (QT_QPA_PLATFORM).
bool DisplayAvailable();

// Replaces this process by kavrik-window from the folder of the running program, with the
// same arguments. Returns only when that fails, after one line on `err`.
void ExecWindowProgram(char** argv, std::FILE* err);

}  // namespace kavrik::program
