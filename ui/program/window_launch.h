// The window mode's entry: kavrik started with a display hands its whole command line to the
// program with the main window, kavrik-window, installed beside it. Keeping the window in a
// program of its own leaves the headless decoder free of the GUI libraries (their memory, their
// start-up).
#pragma once

#include <cstdio>

namespace kavrik::program {

// With a display that can be used (platform::CheckDisplay), replaces this process by
// kavrik-window from the folder of the running program, with the same arguments. Returns when
// the program is to decode without a window: no display is named, or, after one line on `err`,
// the one named cannot be used or kavrik-window cannot be started.
void ExecWindowProgramWithDisplay(char** argv, std::FILE* err);

}  // namespace kavrik::program
