/*
 * Hands the process over to the window program when a usable display is found. A display check
 * decides; kavrik-window is then looked up in the running program's folder and started with execv
 * and the same arguments. Control comes back only when decoding is to go on without a window.
 */
#include "window_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/io/display_check.h"

namespace kavrik::program {

void ExecWindowProgramWithDisplay(char** argv, std::FILE* err) {
    platform::DisplayCheck display = platform::CheckDisplay();
    if (display.outcome == platform::DisplayCheck::Outcome::None) return;
    if (display.outcome == platform::DisplayCheck::Outcome::Unreachable) {
        std::fprintf(err, "kavrik: %s; decoding without a window\n", display.problem.c_str());
        return;
    }
    platform::UseDisplayPlatform(display);
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string window = (ec ? std::filesystem::path(argv[0]).parent_path() : self.parent_path()) / "kavrik-window";
    display.connection.reset();  // the window program checks the display again
    ::execv(window.c_str(), argv);
    // execv returns only when it failed, leaving errno to say why.
    std::fprintf(err, "kavrik: cannot start the window program %s: %s; decoding without a window\n", window.c_str(),
                 std::strerror(errno));
}

}  // namespace kavrik::program
