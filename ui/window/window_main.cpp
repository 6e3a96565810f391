// kavrik-window: kavrik with its main window. kavrik starts it in its place when a display is
// there; it takes the same command line.
#include <cstdio>
#include <string>
#include <vector>

#include "program_options.h"
#include "window_program.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = kavrik::program::ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "kavrik: %s\n", parsed.error.c_str());
        return 2;
    }
    return kavrik::window::RunWindowProgram(argc, argv, *parsed.options);
}
