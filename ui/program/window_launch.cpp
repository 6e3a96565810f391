#include "window_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace kavrik::program {

namespace {

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool DisplayAvailable() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY") || Named("QT_QPA_PLATFORM"); }

void ExecWindowProgram(char** argv, std::FILE* err) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string window = (ec ? std::filesystem::path(argv[0]).parent_path() : self.parent_path()) / "kavrik-window";
    ::execv(window.c_str(), argv);
    std::fprintf(err, "kavrik: cannot start the window program %s: %s; decoding without a window\n", window.c_str(),
                 std::strerror(errno));
}

}  // namespace kavrik::program
