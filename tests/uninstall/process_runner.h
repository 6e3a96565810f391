// Runs a program as a separate process with a chosen environment and waits for it and for
// every process it leaves behind: the test process becomes a subreaper, so a child that
// outlives its parent (the uninstaller's worker) is handed to it and waited for too.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace kavrik::testing {

struct ProcessOutcome {
    int exitCode = -1000;         // of the program started
    std::vector<int> leftBehind;  // exit codes of the processes it left, in the order they ended
    std::string out, err;
};

inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status); }

inline pid_t SpawnWith(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       const std::string& outFile = "/dev/null", const std::string& errFile = "/dev/null") {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> texts;
    for (const auto& [name, value] : env) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& t : texts) envp.push_back(t.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// Waits for `pid` and then for any other child until none is left (at most `limit`).
inline ProcessOutcome WaitForAll(pid_t pid, const TempFolder& dir, std::chrono::seconds limit = std::chrono::seconds(60)) {
    ProcessOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool mainDone = false;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended < 0) break;  // no children left
        if (ended == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (ended == pid) {
            outcome.exitCode = ExitCode(status);
            mainDone = true;
        } else {
            outcome.leftBehind.push_back(ExitCode(status));
        }
    }
    if (!mainDone) outcome.exitCode = -2000;
    outcome.out = dir.Read("out");
    outcome.err = dir.Read("err");
    return outcome;
}

inline ProcessOutcome RunToTheEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                                  const TempFolder& dir) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    return WaitForAll(SpawnWith(argv, env, dir / "out", dir / "err"), dir);
}

}  // namespace kavrik::testing
