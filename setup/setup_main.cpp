// setup: installs the product described by Setup.ini beside this program out of setup.zip in
// the current folder: on a desktop through the wizard, without a display as a silent
// installation. A display that is named but cannot be used is said in one line (status 2)
// unless the installation is silent anyway.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/io/display_check.h"
#include "setup/console_setup.h"
#include "setup/wizard/wizard_setup.h"
#include "setupsupport/failure_report.h"
#include "setupsupport/paths.h"

int main(int argc, char** argv) {
    kavrik::setup::ConsoleRun run;
    try {
        run.setupDir = kavrik::setupsupport::ModuleFolder();
    } catch (...) {
        std::fprintf(stderr, "%s\n", kavrik::setupsupport::ReportCurrentException().text.c_str());
        return -1;
    }
    run.env = kavrik::platform::Environment::FromProcess();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto display = kavrik::platform::CheckDisplay([&run](const std::string& name) { return run.env.Get(name); });
    switch (display.outcome) {
        case kavrik::platform::DisplayCheck::Outcome::Usable:
            // The check's connection is held through the wizard, which makes the toolkit's.
            kavrik::platform::UseDisplayPlatform(display);
            return kavrik::setup::wizard::RunWizard(run, arguments, argc, argv);
        case kavrik::platform::DisplayCheck::Outcome::Unreachable: run.displayProblem = display.problem; break;
        case kavrik::platform::DisplayCheck::Outcome::None: break;
    }
    return kavrik::setup::RunInConsole(run, arguments);
}
