/*
 * Implements the three process modes and the handover between them. The launcher removes stale
 * worker copies, copies its own executable to a new "Del" file that is locked with a shared flock,
 * and starts that copy with a four-part command line that ParseWorkerArguments reads back in the
 * same order. The lock reaches the worker through an inherited descriptor, and HoldWorkerCopy lets
 * the worker take its own lock. RemoveStaleWorkerCopies needs an exclusive lock, so it deletes
 * only copies that no process holds. UnregistrationProcess starts the unregistration mode with
 * exactly two arguments.
 */
#include "uninstall/process_modes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "platform/process_launcher.h"
#include "setupsupport/paths.h"
#include "uninstall/record_text.h"
#include "uninstall/uninstall_model.h"

namespace kavrik::uninstall {

namespace {

constexpr const char* kUnregisterFunction = "DllUnregisterServer";

// Copies until read reports end of file. A partial write continues from where it stopped, and an
// interrupted call is retried; any other error, or a write of zero bytes, gives false.
bool CopyFileContent(int from, int to) {
    char block[65536];
    while (true) {
        const ssize_t n = read(from, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to, block + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

// A new file "Del" + six characters in the folder holding a copy of `source`; empty on failure.
// `hold` gets a read-only descriptor of the copy with a shared lock on it, taken as soon as the
// file exists, so that no other launcher's clean-up can take the copy before its worker runs.
std::string CopyToTemporaryFile(const std::string& source, const std::string& folder, int& hold) {
    // mkostemp replaces the six X in place with letters and digits, which is the pattern
    // IsWorkerCopyName looks for.
    std::string path = setupsupport::JoinPath(folder, "DelXXXXXX");
    const int to = mkostemp(path.data(), O_CLOEXEC);
    if (to < 0) return {};
    // A second, read-only descriptor carries the lock, so the writing descriptor can be closed
    // before the copy is started while the lock stays.
    hold = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (hold >= 0 && flock(hold, LOCK_SH) != 0) {
        close(hold);
        hold = -1;
    }
    const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    // Mode 0700 makes the copy executable, and it is also the exact mode the stale clean-up
    // requires before it deletes a copy.
    bool ok = from >= 0 && CopyFileContent(from, to) && fchmod(to, 0700) == 0;
    if (from >= 0) close(from);
    // Closed before it is started: a file open for writing cannot be executed.
    ok = close(to) == 0 && ok && hold >= 0;
    if (!ok) {
        unlink(path.c_str());
        if (hold >= 0) close(hold);
        hold = -1;
        return {};
    }
    return path;
}

// Example: "DelA1b2C3" matches; "Del12345" (five characters after the prefix) and "DelA1b2-3" do
// not.
bool IsWorkerCopyName(std::string_view name) {
    constexpr std::string_view kPrefix = "Del";
    if (name.size() != kPrefix.size() + 6 || !name.starts_with(kPrefix)) return false;
    for (const char c : name.substr(kPrefix.size())) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

}  // namespace

int RemoveStaleWorkerCopies(const std::string& tempFolder, std::chrono::seconds minimumAge) {
    // The folder descriptor is still used for fstatat, openat and unlinkat after fdopendir, and
    // closedir closes it at the end.
    const int folder = open(tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 0;
    DIR* entries = fdopendir(folder);
    if (entries == nullptr) {
        close(folder);
        return 0;
    }
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = readdir(entries)) {
        if (!IsWorkerCopyName(entry->d_name)) continue;
        struct stat info {};
        if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 07777) != 0700) continue;
        // Example with the default ten seconds: a copy last written four seconds ago is skipped,
        // because it may still be between its creation and its lock.
        if (now - info.st_mtime < minimumAge.count()) continue;
        const int copy = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (copy < 0) continue;
        // A running worker holds a shared lock: the exclusive one is refused then.
        if (flock(copy, LOCK_EX | LOCK_NB) == 0 && unlinkat(folder, entry->d_name, 0) == 0) ++removed;
        // Closing releases the exclusive lock, whether or not the unlink succeeded.
        close(copy);
    }
    closedir(entries);
    return removed;
}

int HoldWorkerCopy(const std::string& copyPath) {
    const int copy = open(copyPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (copy < 0) return -1;
    // Without LOCK_NB, this blocks while another clean-up holds its exclusive lock.
    if (flock(copy, LOCK_SH) != 0) {
        close(copy);
        return -1;
    }
    return copy;
}

// Example: argc 2 gives Unregistration, 4 or 5 gives Worker, and 0, 1 and 3 give Launcher.
ProcessMode ModeForArgumentCount(int argc) {
    if (argc == 2) return ProcessMode::Unregistration;
    if (argc >= 4) return ProcessMode::Worker;
    return ProcessMode::Launcher;
}

// The copy's own path comes first, in the place of argv[0].
std::vector<std::string> WorkerCommandLine(const WorkerArguments& arguments) {
    return {arguments.copyPath, std::to_string(arguments.launcher), arguments.programPath, arguments.appFolder};
}

std::optional<WorkerArguments> ParseWorkerArguments(std::span<const std::string> argv) {
    if (argv.size() < 4) return std::nullopt;
    WorkerArguments arguments;
    arguments.copyPath = argv[0];
    const std::string& pid = argv[1];
    // The whole text must be the number: "123x", "-5", "0" and a value too large for pid_t are all
    // refused.
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), arguments.launcher);
    if (error != std::errc() || end != pid.data() + pid.size() || arguments.launcher <= 0) return std::nullopt;
    arguments.programPath = argv[2];
    arguments.appFolder = CutAfterLastSlash(argv[3]);
    return arguments;
}

std::vector<std::string> UnregistrationCommandLine(const std::string& program, const std::string& appFolder) {
    return {program, appFolder};
}

std::string TemporaryFolder(const platform::Environment& env) {
    const std::string tmp = env.Get("TMPDIR");
    struct stat info {};
    // stat follows symbolic links, so a link to a folder is accepted.
    if (!tmp.empty() && stat(tmp.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return tmp;
    return "/tmp";
}

bool LaunchWorker(const std::string& ownPath, const std::string& tempFolder) {
    RemoveStaleWorkerCopies(tempFolder);
    int hold = -1;
    const std::string copy = CopyToTemporaryFile(ownPath, tempFolder, hold);
    if (copy.empty()) return false;
    WorkerArguments arguments{copy, getpid(), ownPath, setupsupport::SplitPath(ownPath).folder + "/"};
    // The worker inherits the locked descriptor: the lock lasts until the worker ends.
    fcntl(hold, F_SETFD, 0);
    platform::SpawnLauncher launcher;
    const bool started = launcher.Start(copy, WorkerCommandLine(arguments), "");
    close(hold);
    if (started) return true;
    // Not started: the close above has already dropped the lock, and the copy is deleted.
    unlink(copy.c_str());
    return false;
}

bool UnregisterDll(platform::LibraryCaller& libraries, const std::string& path) {
    // First only as data: a file that cannot even be read is passed over.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return libraries.CallExport(path, kUnregisterFunction);
}

int RunUnregistration(const std::string& argument, platform::LibraryCaller& libraries) {
    const std::string appFolder = CutAfterLastSlash(argument);
    const auto bytes = setupsupport::ReadWholeFile(setupsupport::JoinPath(appFolder, kRecordFileName));
    if (!bytes) return -1;
    const RecordText record(*bytes);
    // A damaged record is treated like a missing one, and nothing is unregistered.
    if (!record.Complete()) return -1;
    // Each library's result is ignored, so one failure does not stop the others, and the mode
    // still ends with 0.
    for (const auto line : record.Lines("REGDLLS")) UnregisterDll(libraries, std::string(line));
    return 0;
}

bool UnregistrationProcess::RunAndWait() {
    platform::SpawnLauncher launcher;
    // Two command-line entries, so the started program's ModeForArgumentCount chooses
    // Unregistration.
    auto process = launcher.StartWatched(program_, UnregistrationCommandLine(program_, appFolder_), "");
    if (!process) return false;
    process->Wait();
    // True once the child has been waited for, whatever it did; false only when it could not be
    // started.
    return true;
}

}  // namespace kavrik::uninstall
