/*
 * Runs a whole installation without a window. It builds and checks the description, opens the
 * registry store (in memory for a trial), and drives SetupSequence from SetupStart with
 * HeadlessWindow as its pages and ConsoleProgress for the copying job. Afterwards, the window's
 * failures or stop flag decide whether the record is written and which message goes to the error
 * stream. RunHeadless turns any exception into one reported line and the exit code -1.
 */
#include "setup/headless_setup.h"

#include <strings.h>

#include "platform/library_call.h"
#include "platform/process_launcher.h"
#include "platform/registry_location.h"
#include "platform/sqlite_registry.h"
#include "setup/console_progress.h"
#include "setup/headless_window.h"
#include "setup/package_archive.h"
#include "setup/setup_sequence.h"
#include "setupsupport/failure_report.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"
#include "setupsupport/win_exception.h"

namespace kavrik::setup {

namespace {

using setupsupport::FileException;
using setupsupport::WinException;

constexpr const char* kRegistryStore = "Can't open the registry store";
constexpr const char* kStopped = "Installation stopped; what was installed is recorded in";
constexpr const char* kFailed = "Installation failed; what was installed is recorded in";
constexpr const char* kFailedWithoutRecord = "Installation failed";

// Returned when a non-silent installation has no usable display, apart from -1 for failures.
constexpr int kNoWindowStatus = 2;

int Install(const HeadlessRun& run, std::span<const std::string> arguments) {
    SetupHost host{run.setupDir, platform::ResolveSpecialFolders(run.env), setupsupport::OsVersion()};
    SetupDescription description = DescribeInstallation(host);
    // Only an installation that shows pages needs a display, and this check comes before the
    // registry store is opened.
    if (!run.displayProblem.empty() && !description.silentSetup) {
        std::fprintf(run.errors, "setup: %s; the installation needs a window\n", run.displayProblem.c_str());
        return kNoWindowStatus;
    }
    std::unique_ptr<platform::Registry> registry = OpenInstallationRegistry(description, run, arguments);
    ConsoleProgress progress(run.progress);
    platform::ChildProcessLibraryCaller libraries;
    platform::SpawnLauncher launcher;

    // The wizard's command sequence with the pages of a run without a display. There is no
    // splash to wait for, so the start comes at once.
    HeadlessWindow window(description, {*registry, libraries, progress}, run.progress, run.errors);
    // The sequence lives only inside this lambda, so it is destroyed before the window's failures
    // and stop flag are read.
    const int exitCode = [&] {
        SetupSequence sequence(description, {window, launcher, host.os});
        // Posting SetupStart before Run gives the sequence its first command at once.
        sequence.Post(kSetupStart);
        return sequence.Run();
    }();

    // A failed job has written its record already, or listed why it could not.
    if (!window.failures().empty()) {
        for (const auto& line : window.failures()) std::fprintf(run.errors, "%s\n", line.c_str());
        // Whether the record file exists on disk decides between naming it and the shorter
        // message.
        if (description.record && setupsupport::FileExists(description.record->path())) {
            std::fprintf(run.errors, "%s: \"%s\"\n", kFailed, description.record->path().c_str());
        } else {
            std::fprintf(run.errors, "%s\n", kFailedWithoutRecord);
        }
        return -1;
    }
    // Reached only without failures, so a stopped run also has its record written before the stop
    // message.
    description.WriteRecord();
    if (window.stopped()) {
        std::fprintf(run.errors, "%s: \"%s\"\n", kStopped, description.record->path().c_str());
        return -1;
    }
    return exitCode;
}

}  // namespace

SetupDescription DescribeInstallation(const SetupHost& host) {
    SetupDescription description = SetupDescription::Build(host);
    CheckDescription(description);
    // The package is looked for by its bare file name, which is relative to the current folder.
    if (!setupsupport::FileExists(PackageArchive::kFileName)) {
        throw FileException(PackageArchive::kFileName, FileException::kFileNotFound);
    }
    return description;
}

std::unique_ptr<platform::Registry> OpenInstallationRegistry(SetupDescription& description, const HeadlessRun& run,
                                                             std::span<const std::string> arguments) {
    // Only the first argument is checked, in any case. It sets Imitation before the store is
    // chosen, so "-i" and Imitation=Y behave alike.
    if (!arguments.empty() && strcasecmp(arguments[0].c_str(), "-i") == 0) description.variables.Set("Imitation", "Y");
    // A trial run reaches no store at all, so it cannot even create one.
    try {
        // Either open can throw RegistryOpenError, which is rethrown as a WinException for
        // RunHeadless to report.
        if (description.variables.GetBool("Imitation")) return platform::SqliteRegistry::OpenInMemory();
        return platform::SqliteRegistry::Open(platform::RegistryStorePath(run.env));
    } catch (const platform::RegistryOpenError&) {
        throw WinException(kRegistryStore);
    }
}

int RunHeadless(const HeadlessRun& run, std::span<const std::string> arguments) {
    try {
        return Install(run, arguments);
    } catch (...) {
        // catch (...) covers every exception type; ReportCurrentException formats the one being
        // handled.
        std::fprintf(run.errors, "%s\n", setupsupport::ReportCurrentException().text.c_str());
    }
    return -1;
}

}  // namespace kavrik::setup
