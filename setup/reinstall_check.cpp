/*
 * Looks for the product record of the same company, product and version under HKLM and, when it
 * exists, asks the user through ports.ask and acts on the answer. Yes reads the uninstall command
 * from the Uninstall key and starts it, ending setup when it started. No copies the earlier folder
 * and shortcut group into the variables as the new defaults. All registry, process and dialog
 * access goes through ReinstallPorts.
 */
#include "setup/reinstall_check.h"

#include <optional>
#include <string>

#include "platform/sqlite_registry.h"
#include "setup/registry_handler.h"
#include "setupsupport/paths.h"

namespace kavrik::setup {

namespace {

using platform::RegistryRoot;

std::optional<std::string> ReadText(platform::Registry& registry, const std::string& key, std::string_view name) {
    const auto value = registry.QueryValue(RegistryRoot::LocalMachine, key, name);
    // Only string values pass. Data longer than kRegistryTextBuffer (260), or a text of 260
    // characters or more that leaves no room for the terminating zero, counts as unreadable.
    if (!value || value->type != platform::RegistryType::String || value->data.size() > kRegistryTextBuffer) {
        return std::nullopt;
    }
    auto text = value->AsText();
    if (text && text->size() >= kRegistryTextBuffer) return std::nullopt;
    return text;
}

// Starts the earlier installation's uninstaller; false when there is none to start.
bool StartUninstaller(const VariableTable& variables, const ReinstallPorts& ports) {
    const std::string key = std::string(platform::kUninstallKey) + "\\" + variables.Get("ProductName", true);
    const auto command = ReadText(ports.registry, key, "UninstallString");
    // At least 3 characters are needed: the two quotes plus one character of path.
    if (!command || command->size() < 3) return false;
    // The value is the program's path in double quotes.
    const std::string program = command->substr(1, command->size() - 2);
    const std::string folder = setupsupport::SplitPath(program).folder;
    // The program is started in its own folder and gets its own path as its only argument.
    return ports.launcher.Start(program, {program}, folder);
}

}  // namespace

ReinstallOutcome CheckReinstall(VariableTable& variables, const ReinstallPorts& ports) {
    const std::string productKey = std::string(kProductRecordKey) + variables.Get("CompanyName", true) + "\\" +
                                   variables.Get("ProductName", true) + "\\" + variables.Get("ProductVersion", true);
    if (!ports.registry.KeyExists(RegistryRoot::LocalMachine, productKey)) return ReinstallOutcome::ContinueSetup;

    switch (ports.ask()) {
        case kReinstallYes:
            if (StartUninstaller(variables, ports)) return ReinstallOutcome::EndSetup;
            // When no uninstaller could be started, the user sees the ReinstallDialogError1 text
            // and setup goes on as a normal installation.
            ports.showError(variables.Get("ReinstallDialogError1", true));
            return ReinstallOutcome::ContinueSetup;
        case kReinstallNo:
            if (const auto appDir = ReadText(ports.registry, productKey, "AppDir")) {
                variables.Set("DefaultInstallationPath", *appDir);
                variables.Set("AppDir", *appDir);
            }
            if (const auto group = ReadText(ports.registry, productKey, "AppShortcutFolder")) {
                variables.Set("DefaultShortcutFolderName", *group);
                variables.Set("OutputProgramGroup", *group);
            }
            return ReinstallOutcome::ContinueSetup;
        // Any other code, Cancel included, ends setup.
        default: return ReinstallOutcome::EndSetup;
    }
}

}  // namespace kavrik::setup
