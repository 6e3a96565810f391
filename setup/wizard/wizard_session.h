// One run of the wizard on a desktop, from the check for an earlier installation to the end
// of the command sequence. Needs a QApplication on the calling (main) thread.
//
// The check for an earlier installation comes first (not in a silent installation, and only
// with EnableUninstaller) and may end setup at once. Then the hidden main window is made, the
// splash shown for splashTime (not silent, DlgSplashWindow, a readable bitmap) and SetupStart
// posted; the command sequence runs inside the toolkit's event loop until the main window is
// closed. Everything the sequence throws (a licence that cannot be read, a language file that
// cannot be loaded, an unreadable package) ends the run and is thrown again from here.
#pragma once

#include <chrono>
#include <functional>

#include "platform/dialog/message_boxes.h"
#include "platform/process_launcher.h"
#include "setup/wizard/wizard_page.h"
#include "setupsupport/os_version.h"

namespace kavrik::setup::wizard {

struct WizardServices {
    PageContext& pages;
    platform::MessageBoxes& boxes;
    platform::ProcessLauncher& launcher;  // the earlier uninstaller, the readme, the application
    const setupsupport::OsVersion& os;
    std::function<void()> restart;  // asks the system to restart
    std::chrono::milliseconds splashTime{2000};
};

// The exit code: 0 after a normal end, also when the reinstall check ends setup.
int RunWizardSession(const WizardServices& services);

}  // namespace kavrik::setup::wizard
