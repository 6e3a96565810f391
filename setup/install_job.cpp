/*
 * Drives the copying job. Execute runs Body and turns each way it can end (a stop, a file problem,
 * lack of memory, anything else) into the stopped flag or lines of failures_; it then writes the
 * record of a failed run and calls onDone. Body counts the records of all sections for the
 * progress range, checks the installation folder, then runs each section through RunSection with
 * its handler, and registers the uninstaller only when no error was collected. RequestStop and
 * Hold, called from other threads, reach the job through holdLock_ and holdChanged_, which
 * StopPoint waits on before each record and after each section.
 */
#include "setup/install_job.h"

#include <new>
#include <thread>

#include "setup/error_list.h"
#include "setup/file_handler.h"
#include "setup/file_type_handler.h"
#include "setup/folder_handler.h"
#include "setup/registry_handler.h"
#include "setup/shortcut_handler.h"
#include "setup/undo_installation.h"
#include "setupsupport/file_exception.h"

namespace kavrik::setup {

namespace {

// The records of these sections set the progress range, and RunSection steps once per record of
// each, so the bar reaches its end exactly when every section has run.
constexpr const char* kCountedSections[] = {
    "APPLICATION_FOLDERS", "SHARED_FOLDERS",   "SYSTEM_FOLDERS", "APPLICATION_FILES", "SHARED_FILES",
    "SYSTEM_FILES",        "REGISTRY_ENTRIES", "FILE_TYPES",     "SHORTCUTS",
};

// Ends the job at a record boundary when a stop was asked for.
struct StopRequested {};

}  // namespace

InstallJob::InstallJob(SetupDescription& description, JobServices services, JobOptions options, std::function<void()> onDone)
    : description_(description), services_(services), options_(std::move(options)), onDone_(std::move(onDone)) {}

// The flag is set under the lock so that a StopPoint about to wait cannot test its predicate
// between the set and the notify and then miss the wake-up.
void InstallJob::RequestStop() {
    {
        std::lock_guard lock(holdLock_);
        stopRequested_ = true;
    }
    holdChanged_.notify_all();
}

// Uses the same locking as RequestStop. Hold(false) wakes a waiting StopPoint so the job goes on.
void InstallJob::Hold(bool held) {
    {
        std::lock_guard lock(holdLock_);
        held_ = held;
    }
    holdChanged_.notify_all();
}

void InstallJob::StopPoint() {
    std::unique_lock lock(holdLock_);
    // Waits only while the job is held and no stop has been asked. A stop wins over a hold, so a
    // held job that gets RequestStop ends instead of resuming.
    holdChanged_.wait(lock, [this] { return !held_ || stopRequested_; });
    // Passes through the handlers and Body's rethrowing catch blocks up to Execute, which records
    // it as stopped_ rather than as a failure.
    if (stopRequested_) throw StopRequested{};
}

std::vector<std::string> InstallJob::Undo() {
    // With no record there is nothing to take back. The record is dropped below, so a second call
    // also returns nothing.
    if (!description_.record) return {};
    std::vector<std::string> stayed = UndoInstallation(*description_.record, services_.registry);
    description_.record.reset();
    return stayed;
}

void InstallJob::RunSection(const char* section, RecordHandler& handler, bool imitation, ErrorList& errors) {
    const std::size_t count = description_.setupIni.CountRecords(section);
    for (std::size_t i = 0; i < count; ++i) {
        // Checked before each record, so a stop or a hold takes effect between records and never
        // halfway through one.
        StopPoint();
        if (!imitation) {
            const auto record = description_.setupIni.GetRecord(section, i);
            if (record) {
                const Expansion expanded = ExpandVariablesChecked(*record, description_.variables);
                if (expanded.ok()) {
                    handler.Apply(expanded.text);
                } else {
                    // An expansion problem does not end the job: the record is left out, and the
                    // problem with the unexpanded record in quotes becomes a line of error.log.
                    errors.Add(expanded.problem + ": \"" + *record + "\"");
                }
            }
        }
        std::this_thread::sleep_for(options_.recordDelay);
        services_.progress.Step();
    }
    // A stop asked for while the section's last record was applied counts too.
    StopPoint();
}

void InstallJob::Body() {
    Progress& progress = services_.progress;
    const VariableTable& variables = description_.variables;
    std::uint32_t total = 0;
    for (const char* section : kCountedSections) {
        total += static_cast<std::uint32_t>(description_.setupIni.CountRecords(section));
    }
    progress.SetRange(total);
    progress.SetStatus("");

    const bool imitation = variables.GetBool("Imitation");
    // Every path of the record and error.log hangs off the installation folder: without an
    // absolute one they would land in the current folder or at the root.
    const std::string appDir = variables.Get("AppDir", true);
    // Checked only outside a trial run. This return comes before CreateRecord, so no record of
    // this run exists for Execute to write, and onDone still follows.
    if (!imitation && (appDir.empty() || appDir.front() != '/')) {
        failures_.push_back(std::string(kNotAbsolute) + ": \"" + appDir + "\"");
        return;
    }
    InstallRecord& record = description_.CreateRecord(!imitation);
    ErrorList errors(appDir);
    // Problems of handlers that keep their own list join error.log once their sections ran.
    const auto collect = [&errors](const std::vector<std::string>& lines) {
        for (const auto& line : lines) errors.Add(line);
    };
    try {
        // Only a FileException from opening the package sets packageUnreadable_. It is rethrown so
        // that Execute sees it, and Execute then clears the failures because this problem is
        // reported on its own.
        const auto openPackage = [&] {
            try {
                return std::make_unique<FileHandler>(options_.packagePath, record, services_.registry, services_.libraries,
                                                     progress);
            } catch (const setupsupport::FileException&) {
                packageUnreadable_ = true;
                throw;
            }
        };
        const std::unique_ptr<FileHandler> filesOwner = openPackage();
        FileHandler& files = *filesOwner;
        FolderHandler folders(record);
        const auto fileSections = [&] {
            record.SetCategory(InstallCategory::Application);
            RunSection("APPLICATION_FOLDERS", folders, imitation, errors);
            RunSection("APPLICATION_FILES", files, imitation, errors);
            record.SetCategory(InstallCategory::Shared);
            RunSection("SHARED_FOLDERS", folders, imitation, errors);
            RunSection("SHARED_FILES", files, imitation, errors);
            record.SetCategory(InstallCategory::System);
            RunSection("SYSTEM_FOLDERS", folders, imitation, errors);
            RunSection("SYSTEM_FILES", files, imitation, errors);
        };
        // Handler failures are gathered on the way out as well, so a stop or exception inside the
        // file sections still puts what the handlers collected into failures_ and error.log.
        try {
            fileSections();
        } catch (...) {
            collect(folders.failures());
            collect(files.failures());
            throw;
        }
        collect(folders.failures());
        collect(files.failures());
        // Read only after all three file categories ran. An earlier end leaves rebootNeeded_
        // false.
        rebootNeeded_ = files.restartNeeded();

        progress.SetStatus("Create registry keys");
        RegistryHandler registry(services_.registry, record, errors);
        // The mode switches to EveryKey only around the uninstaller and product registration
        // below, and is set back right after.
        registry.SetMode(KeyRecording::CreatedKeysOnly);
        RunSection("REGISTRY_ENTRIES", registry, imitation, errors);
        {
            FileTypeHandler fileTypes(services_.registry, record);
            RunSection("FILE_TYPES", fileTypes, imitation, errors);
        }
        {
            ShortcutHandler shortcuts(variables, record, errors, progress);
            RunSection("SHORTCUTS", shortcuts, imitation, errors);
        }
        // A failed installation is not offered for removal or reinstallation as if it were whole.
        if (!imitation && errors.lines().empty()) {
            registry.SetMode(KeyRecording::EveryKey);
            if (variables.GetBool("EnableUninstaller")) {
                for (const char* uninstallRecord : kUninstallRecords) {
                    registry.Apply(ExpandVariables(uninstallRecord, variables));
                }
            }
            registry.WriteProductRecord(variables);
            registry.SetMode(KeyRecording::CreatedKeysOnly);
        }
        progress.SetStatus("");
    } catch (...) {
        // The job ends where it stands; what it made stays recorded. error.log is still written.
        failures_ = errors.lines();
        errors.WriteIfAny(record);
        throw;
    }
    failures_ = errors.lines();
    errors.WriteIfAny(record);
}

// Falls back to AppDir when no record exists, so the report always names a place. With no failures
// the problem reads "Unknown".
setupsupport::FileException FailedInstallation(const InstallJob& job, const SetupDescription& description) {
    const std::string first = job.failures().empty() ? std::string("Unknown") : job.failures().front();
    if (!description.record) {
        return setupsupport::FileException(description.variables.Get("AppDir", true), setupsupport::FileException::kNone,
                                           "Installation failed (" + first + "); nothing was installed in");
    }
    return setupsupport::FileException(description.record->path(), setupsupport::FileException::kNone,
                                       "Installation failed (" + first + "); what was installed is recorded in");
}

void InstallJob::Execute() {
    try {
        Body();
    } catch (const StopRequested&) {
        stopped_ = true;
    } catch (const setupsupport::FileException& e) {
        failures_.push_back(e.ReportText());
    } catch (const std::bad_alloc&) {
        failures_.emplace_back("Out of memory");
    } catch (...) {
        failures_.emplace_back("Unknown");
    }
    // The package that cannot be read is reported on its own, and nothing was made.
    if (packageUnreadable_) failures_.clear();
    // What a failed installation made must stay removable even if setup goes no further.
    if (failed() && description_.record) {
        try {
            description_.record->Write();
        } catch (const setupsupport::FileException& e) {
            failures_.push_back(e.ReportText());
        }
    }
    // Called last on every path, after all the result fields are set, and skipped when no callback
    // was given.
    if (onDone_) onDone_();
}

}  // namespace kavrik::setup
