#include "setup/wizard/wizard_setup.h"

#include <strings.h>

#include <QApplication>
#include <cstdio>
#include <new>

#include "platform/dialog/qt_message_boxes.h"
#include "platform/free_space.h"
#include "platform/library_call.h"
#include "platform/process_launcher.h"
#include "platform/registry_location.h"
#include "platform/sqlite_registry.h"
#include "setup/package_archive.h"
#include "setup/wizard/folder_browser.h"
#include "setup/wizard/setup_art.h"
#include "setup/wizard/wizard_session.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"
#include "setupsupport/win_exception.h"

namespace kavrik::setup::wizard {

namespace {

using setupsupport::FileException;
using setupsupport::WinException;

constexpr const char* kRegistryStore = "Can't open the registry store";

// Setup never waits for a restart on this system; the question stays for the records of
// systems that do, and a Yes asks the service manager.
void RestartSystem(platform::ProcessLauncher& launcher) { launcher.Start("/usr/bin/systemctl", {"systemctl", "reboot"}, ""); }

int Install(const HeadlessRun& run, std::span<const std::string> arguments, platform::MessageBoxes& boxes) {
    SetupHost host{run.setupDir, platform::ResolveSpecialFolders(run.env), setupsupport::OsVersion()};
    SetupDescription description = SetupDescription::Build(host);
    CheckDescription(description);
    if (!setupsupport::FileExists(PackageArchive::kFileName)) {
        throw FileException(PackageArchive::kFileName, FileException::kFileNotFound);
    }
    if (description.silentSetup) return RunHeadless(run, arguments);
    if (!arguments.empty() && strcasecmp(arguments[0].c_str(), "-i") == 0) description.variables.Set("Imitation", "Y");
    const bool imitation = description.variables.GetBool("Imitation");

    // A trial run reaches no store at all, so it cannot even create one.
    std::unique_ptr<platform::Registry> registry;
    try {
        registry = imitation ? platform::SqliteRegistry::OpenInMemory()
                             : platform::SqliteRegistry::Open(platform::RegistryStorePath(run.env));
    } catch (const platform::RegistryOpenError&) {
        throw WinException(kRegistryStore);
    }
    platform::ChildProcessLibraryCaller libraries;
    platform::SpawnLauncher launcher;
    platform::StatvfsFreeSpace freeSpace;
    QtFolderBrowser browser;
    PageContext pages{description, *registry, libraries, freeSpace, browser, {}};
    const int exitCode = RunWizardSession(
        {pages, boxes, launcher, host.os, [&launcher] { RestartSystem(launcher); }, std::chrono::milliseconds(2000)});
    description.WriteRecord();
    return exitCode;
}

void Report(platform::MessageBoxes& boxes, const HeadlessRun& run, const std::string& text, const char* caption) {
    std::fprintf(run.errors, "%s\n", text.c_str());
    boxes.Show(nullptr, caption, text, platform::MessageIcon::Warning);
}

}  // namespace

bool DisplayAvailable(const platform::Environment& env) {
    return !env.Get("DISPLAY").empty() || !env.Get("WAYLAND_DISPLAY").empty() || !env.Get("QT_QPA_PLATFORM").empty();
}

int RunWizard(const HeadlessRun& run, std::span<const std::string> arguments, int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(SetupIcon());
    // Setup ends through its command sequence, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::QtMessageBoxes boxes;
    try {
        return Install(run, arguments, boxes);
    } catch (const WinException& e) {
        Report(boxes, run, e.ReportText(), WinException::kCaption);
    } catch (const FileException& e) {
        Report(boxes, run, e.ReportText(), FileException::kCaption);
    } catch (const std::bad_alloc&) {
        Report(boxes, run, WinException(setupsupport::win_message::kOutOfMemory).ReportText(), WinException::kCaption);
    } catch (...) {
        Report(boxes, run, "Unknown", WinException::kCaption);
    }
    return -1;
}

}  // namespace kavrik::setup::wizard
