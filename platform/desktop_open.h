// Opening a file with the desktop's default program for its type.
#pragma once

#include <memory>
#include <string>

#include "platform/process_launcher.h"

namespace kavrik::platform {

// The desktop's opener, "xdg-open", found in the folders of PATH (taken from the process
// environment); just the name when it is in none of them, so starting it fails.
std::string DesktopOpenerProgram();

// Starts the desktop's opener for `path` (arguments "xdg-open", path; working folder unchanged)
// and gives it back to wait for; null when it could not be started. The opener may end before
// the program it hands the file to.
std::unique_ptr<StartedProcess> OpenWithDefaultProgram(ProcessLauncher& launcher, const std::string& path);

}  // namespace kavrik::platform
