// The copying job: runs the folder, file, registry, file-type and shortcut sections of
// Setup.ini through their handlers, registers the uninstaller, writes the product record and
// keeps the installation record of everything it made.
//
// Sections, in order, with the record's category:
//   application: APPLICATION_FOLDERS, APPLICATION_FILES
//   shared:      SHARED_FOLDERS, SHARED_FILES
//   system:      SYSTEM_FOLDERS, SYSTEM_FILES, REGISTRY_ENTRIES, FILE_TYPES, SHORTCUTS
// Each record is read, expanded and applied (not in a trial run, variable Imitation), then the
// job sleeps recordDelay and steps the progress bar, so the bar moves visibly in both cases.
// A record naming a variable that is not defined or refers to itself is not applied.
// Problems are collected in error.log in AppDir. An exception ends the job where it stands; what
// was done stays done and recorded. A missing package ends it before any folder or file is made,
// and so does an installation folder that is not an absolute path (no record is made then).
//
// Any problem makes the installation a failed one: failures() lists them (the lines of
// error.log and why the job ended early), the uninstaller and the product record are not
// registered, and the record is written at the job's end so that what was made can still be
// removed. The program reports the failures and ends with an error.
//
// The job runs on its own thread (Start, Wait) or on the caller's (Execute). RequestStop may be
// called from any thread: the job stops at the next record boundary, skipping the rest (and the
// uninstall registration), and still writes error.log and calls onDone. A stop that comes while
// the last record is applied still stops the job before the registration. Hold(true) keeps the
// job waiting at the next record boundary (while the user is asked whether to quit) until
// Hold(false) or RequestStop. Undo, after the job ended, takes back everything it made (see
// undo_installation.h), registration included, and drops the record.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/library_call.h"
#include "platform/registry.h"
#include "setup/error_list.h"
#include "setup/record_handler.h"
#include "setup/setup_description.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/thread.h"

namespace kavrik::setup {

struct JobServices {
    platform::Registry& registry;
    platform::LibraryCaller& libraries;
    Progress& progress;
};

struct JobOptions {
    std::string packagePath = "setup.zip";  // relative to the current folder
    std::chrono::milliseconds recordDelay{50};
};

class InstallJob final : public setupsupport::thread::Thread {
public:
    // onDone is called on the job's thread when it has finished (InstallDone).
    InstallJob(SetupDescription& description, JobServices services, JobOptions options, std::function<void()> onDone = {});

    void Execute();
    void RequestStop();
    void Hold(bool held);
    // Returns one line for each thing that stayed.
    std::vector<std::string> Undo();

    // A replacement waits for the next restart (never on Linux). Read after the job ended.
    bool rebootNeeded() const { return rebootNeeded_; }
    // The job ended early on a stop request. Read after the job ended.
    bool stopped() const { return stopped_; }
    // The job ended at once because the package could not be opened. Read after the job ended.
    bool packageUnreadable() const { return packageUnreadable_; }
    // What went wrong, one line each; empty after a complete installation (or a stop without
    // problems). Read after the job ended.
    const std::vector<std::string>& failures() const { return failures_; }
    bool failed() const { return !failures_.empty(); }

    static constexpr const char* kNotAbsolute = "The installation folder is not an absolute path";

protected:
    void Run() override { Execute(); }

private:
    void Body();
    void RunSection(const char* section, RecordHandler& handler, bool imitation, ErrorList& errors);
    void StopPoint();

    SetupDescription& description_;
    JobServices services_;
    JobOptions options_;
    std::function<void()> onDone_;
    std::atomic<bool> stopRequested_{false};
    std::mutex holdLock_;
    std::condition_variable holdChanged_;
    bool held_ = false;
    bool rebootNeeded_ = false;
    bool stopped_ = false;
    bool packageUnreadable_ = false;
    std::vector<std::string> failures_;
};

// A failed installation in one report, for a message box: its first problem and where the
// record of what was made lies ("Installation failed (<problem>); what was installed is
// recorded in: \"<setup.log>\"").
setupsupport::FileException FailedInstallation(const InstallJob& job, const SetupDescription& description);

}  // namespace kavrik::setup
