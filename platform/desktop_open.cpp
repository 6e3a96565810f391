/*
 * Finds xdg-open on PATH and starts it on a file through the ProcessLauncher.
 */
#include "platform/desktop_open.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace kavrik::platform {

namespace {
constexpr const char* kOpener = "xdg-open";
}

std::string DesktopOpenerProgram() {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // Empty PATH entries, as in a::b or from a trailing colon, are skipped rather than read as
        // the current folder.
        if (folder.empty()) continue;
        std::string candidate(folder);
        candidate += '/';
        candidate += kOpener;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return kOpener;
}

std::unique_ptr<StartedProcess> OpenWithDefaultProgram(ProcessLauncher& launcher, const std::string& path) {
    // The full path is what gets started, while the first argument stays the bare name.
    return launcher.StartWatched(DesktopOpenerProgram(), {kOpener, path}, "");
}

}  // namespace kavrik::platform
