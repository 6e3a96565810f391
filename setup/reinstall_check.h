// The check for an earlier installation of the same product version, made before the main
// window appears (not in a silent installation, and only when EnableUninstaller is true).
//
// The product record HKLM kProductRecordKey + "<company>\<product>\<version>" marks an earlier
// installation. The user is asked: Yes removes it by starting its uninstall command (the
// Uninstall key's "UninstallString", a quoted program path) and ends setup; No installs over it,
// taking the earlier AppDir and AppShortcutFolder as the defaults; Cancel ends setup.
#pragma once

#include <functional>
#include <string_view>

#include "platform/process_launcher.h"
#include "platform/registry.h"
#include "setup/command_codes.h"
#include "setup/variable_table.h"

namespace kavrik::setup {

enum class ReinstallOutcome { ContinueSetup, EndSetup };

struct ReinstallPorts {
    platform::Registry& registry;
    platform::ProcessLauncher& launcher;
    std::function<int()> ask;                         // shows the Reinstall dialog
    std::function<void(std::string_view)> showError;  // message box "Setup", warning icon
};

// Registry texts are read into buffers of this size, terminating zero included; a longer text
// counts as not readable.
inline constexpr std::size_t kRegistryTextBuffer = 260;

ReinstallOutcome CheckReinstall(VariableTable& variables, const ReinstallPorts& ports);

}  // namespace kavrik::setup
