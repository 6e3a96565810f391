/*
 * Starts programs with posix_spawn in an optional working folder, with this process's environment.
 * Start only reports whether the program started; StartWatched returns an object whose Wait blocks
 * until the child ends and reaps it.
 */
#include "platform/process_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <optional>

extern char** environ;

namespace kavrik::platform {

namespace {

std::optional<pid_t> Spawn(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& workingFolder) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // arguments is passed as the full argv, its first item included; an empty list gives the
    // program path as argv[0].
    if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    // The child changes into workingFolder before the program starts; an empty folder keeps the
    // current one.
    bool ok = workingFolder.empty() || posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0;
    pid_t child = 0;
    // posix_spawn does not search PATH, so program must be a path to the file.
    ok = ok && posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) return std::nullopt;
    return child;
}

class SpawnedProcess final : public StartedProcess {
public:
    explicit SpawnedProcess(pid_t pid) : pid_(pid) {}
    void Wait() override {
        // The process is reaped once only; later calls return at once.
        if (waited_) return;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        waited_ = true;
    }

private:
    pid_t pid_;
    bool waited_ = false;
};

}  // namespace

bool SpawnLauncher::Start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder) {
    // The child's id is dropped, so nothing here waits for it.
    return Spawn(program, arguments, workingFolder).has_value();
}

std::unique_ptr<StartedProcess> SpawnLauncher::StartWatched(const std::string& program, const std::vector<std::string>& arguments,
                                                            const std::string& workingFolder) {
    const auto pid = Spawn(program, arguments, workingFolder);
    if (!pid) return nullptr;
    return std::make_unique<SpawnedProcess>(*pid);
}

}  // namespace kavrik::platform
