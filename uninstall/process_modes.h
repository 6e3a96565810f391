// The uninstaller's three process modes, chosen by the number of command-line arguments (the
// program's name included):
//
//   launcher        1 or 3   as registered by setup: copies the program to a fresh temporary
//                            file and starts the copy as the worker, then ends at once (-1);
//   unregistration  2        {program, AppFolder}: calls DllUnregisterServer of each library
//                            the record lists under [REGDLLS], then ends with 0;
//   worker          4 and up {temporary copy, launcher's process id, installed program, its
//                            folder with a trailing "/"}: waits for the launcher to end, so
//                            the installed program can be deleted, then runs the removal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/library_call.h"
#include "uninstall/removal_view.h"

namespace kavrik::uninstall {

enum class ProcessMode { Launcher, Unregistration, Worker };

ProcessMode ModeForArgumentCount(int argc);

struct WorkerArguments {
    std::string copyPath;     // the temporary copy that runs as the worker
    pid_t launcher = 0;       // the process to wait for
    std::string programPath;  // the installed uninstaller
    std::string appFolder;    // its folder, ending with "/"
};

std::vector<std::string> WorkerCommandLine(const WorkerArguments& arguments);
// Nothing when the launcher's process id is not a positive decimal number.
std::optional<WorkerArguments> ParseWorkerArguments(std::span<const std::string> argv);

std::vector<std::string> UnregistrationCommandLine(const std::string& program, const std::string& appFolder);

// $TMPDIR when it names a folder, else /tmp.
std::string TemporaryFolder(const platform::Environment& env);

// The launcher's work: copies `ownPath` over a new unique file "Del??????" in `tempFolder`
// (mode 0700) and starts it with the worker command line for this process. Returns false when
// the copy cannot be made or started (the copy is then removed again).
bool LaunchWorker(const std::string& ownPath, const std::string& tempFolder);

// A worker killed before it could delete its copy (kill -9, a crash) leaves the copy behind;
// the next launcher removes such copies from the temporary folder. A copy goes only when its
// name is "Del" and six letters or digits, it is a regular file of this user with mode 0700,
// it is older than `minimumAge` (the moment between a copy's creation and its lock) and no
// launcher or worker holds its lock (the launcher locks the copy as soon as it exists and hands
// the lock on to the worker, which also takes one itself: HoldWorkerCopy). Returns the number
// of copies removed.
int RemoveStaleWorkerCopies(const std::string& tempFolder, std::chrono::seconds minimumAge = std::chrono::seconds(10));

// The worker holds a shared lock on its own copy for as long as it runs, so that another
// launcher's clean-up leaves the copy alone. Returns the descriptor (kept open), or -1.
int HoldWorkerCopy(const std::string& copyPath);

// Loads the library and calls its DllUnregisterServer, in a child process; false when the file
// cannot be read, is no library, or has no such function.
bool UnregisterDll(platform::LibraryCaller& libraries, const std::string& path);

// The unregistration process: reads the record from the argument's folder (cut after its last
// "/") and unregisters each library of [REGDLLS] in order. 0, or -1 when the record cannot be
// read.
int RunUnregistration(const std::string& argument, platform::LibraryCaller& libraries);

// Starts this program's copy in the unregistration mode and waits for it.
class UnregistrationProcess final : public Unregistration {
public:
    UnregistrationProcess(std::string program, std::string appFolder)
        : program_(std::move(program)), appFolder_(std::move(appFolder)) {}
    bool RunAndWait() override;

private:
    std::string program_;
    std::string appFolder_;
};

}  // namespace kavrik::uninstall
