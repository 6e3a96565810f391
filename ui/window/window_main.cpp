// kavrik-window: kavrik with its main window. kavrik starts it in its place when a display is
// there; it takes the same command line.
#include "program_start.h"
#include "window_program.h"

int main(int argc, char** argv) {
    const auto start = kavrik::program::ReadCommandLine(argc, argv);
    if (!start.options) return start.status;
    return kavrik::window::RunWindowProgram(argc, argv, *start.options);
}
