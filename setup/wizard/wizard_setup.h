// setup on a desktop: the wizard. The description is built from the program's folder and the
// package looked for in the current folder, as without a display; a silent installation
// (SetupType=1) then runs without windows as it does there. Otherwise the wizard runs
// (RunWizardSession) and the installation record is written last.
//
// Errors are shown as one message box without owner and with the warning icon, and written to
// `errors` too: "<message>, Error <code>" with the caption "Exception", "<code text>:
// \"<file>\"" with the caption "Error", or "Unknown"; they give the exit code -1.
#pragma once

#include <span>
#include <string>

#include "setup/headless_setup.h"

namespace kavrik::setup::wizard {

// Makes the QApplication from argc and argv and runs setup with it.
int RunWizard(const HeadlessRun& run, std::span<const std::string> arguments, int& argc, char** argv);

}  // namespace kavrik::setup::wizard
