/*
 * Runs desktop setup inside one QApplication. It builds the installation description from the
 * setup folder and hands a silent installation to the headless run. Otherwise it wires the
 * registry, library caller, process launcher, free-space probe and folder browser into a
 * PageContext for RunWizardSession. The installation record is written only after the session
 * returns normally. Any exception from this chain is turned into a FailureReport, printed to
 * run.errors and shown as an ownerless warning box, and the exit code is then -1.
 */
#include "setup/wizard/wizard_setup.h"

#include <QApplication>
#include <cstdio>

#include "platform/dialog/qt_message_boxes.h"
#include "platform/free_space.h"
#include "platform/library_call.h"
#include "platform/process_launcher.h"
#include "setup/wizard/folder_browser.h"
#include "setup/wizard/setup_art.h"
#include "setup/wizard/wizard_session.h"
#include "setupsupport/failure_report.h"
#include "setupsupport/paths.h"

namespace kavrik::setup::wizard {

namespace {

// Setup never waits for a restart on this system; the question stays for the records of
// systems that do, and a Yes asks the service manager.
void RestartSystem(platform::ProcessLauncher& launcher) { launcher.Start("/usr/bin/systemctl", {"systemctl", "reboot"}, ""); }

int Install(const HeadlessRun& run, std::span<const std::string> arguments, platform::MessageBoxes& boxes) {
    SetupHost host{run.setupDir, platform::ResolveSpecialFolders(run.env), setupsupport::OsVersion()};
    SetupDescription description = DescribeInstallation(host);
    // A silent installation returns here, before a registry is opened or any window is made.
    if (description.silentSetup) return RunHeadless(run, arguments);
    std::unique_ptr<platform::Registry> registry = OpenInstallationRegistry(description, run, arguments);
    platform::ChildProcessLibraryCaller libraries;
    platform::SpawnLauncher launcher;
    platform::StatvfsFreeSpace freeSpace;
    QtFolderBrowser browser;
    PageContext pages{description, *registry, libraries, freeSpace, browser, {}};
    const int exitCode = RunWizardSession(
        {pages, boxes, launcher, host.os, [&launcher] { RestartSystem(launcher); }, std::chrono::milliseconds(2000)});
    // This is skipped when the session throws; the exception goes on to the catch in RunWizard.
    description.WriteRecord();
    return exitCode;
}

}  // namespace

int RunWizard(const HeadlessRun& run, std::span<const std::string> arguments, int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(SetupIcon());
    // Setup ends through its command sequence, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::QtMessageBoxes boxes;
    try {
        return Install(run, arguments, boxes);
    } catch (...) {
        const setupsupport::FailureReport report = setupsupport::ReportCurrentException();
        std::fprintf(run.errors, "%s\n", report.text.c_str());
        boxes.Show(nullptr, report.caption, report.text, platform::MessageIcon::Warning);
    }
    return -1;
}

}  // namespace kavrik::setup::wizard
