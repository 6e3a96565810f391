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
    const auto& options = *parsed.options;
    if (options.help) {
        std::fputs(kavrik::program::HelpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kavrik %s\n", KAVRIK_VERSION);
        return 0;
    }
    return kavrik::window::RunWindowProgram(argc, argv, options);
}
