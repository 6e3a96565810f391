// setup: installs the product described by Setup.ini beside this program out of setup.zip in
// the current folder: on a desktop through the wizard, without a display as a silent
// installation.
#include <cstdio>
#include <string>
#include <vector>

#include "setup/headless_setup.h"
#include "setup/wizard/wizard_setup.h"
#include "setupsupport/paths.h"
#include "setupsupport/win_exception.h"

int main(int argc, char** argv) {
    kavrik::setup::HeadlessRun run;
    try {
        run.setupDir = kavrik::setupsupport::ModuleFolder();
    } catch (const kavrik::setupsupport::WinException& e) {
        std::fprintf(stderr, "%s\n", e.ReportText().c_str());
        return -1;
    } catch (...) {
        std::fprintf(stderr, "Unknown\n");
        return -1;
    }
    run.env = kavrik::platform::Environment::FromProcess();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (kavrik::setup::wizard::DisplayAvailable(run.env)) {
        return kavrik::setup::wizard::RunWizard(run, arguments, argc, argv);
    }
    return kavrik::setup::RunHeadless(run, arguments);
}
