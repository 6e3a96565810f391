/*
 * Calls a shared library's export in a forked child, so that a crash in the library stays in that
 * child. The child writes one marker byte to a pipe just before the call. The parent reads the
 * pipe until it closes or the time limit runs out, kills a child that is still running and reaps
 * it; the marker alone decides the result.
 */
#include "platform/library_call.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kavrik::platform {

namespace {

// Runs in the child: only loading, lookup, the call and _exit.
[[noreturn]] void CallInChild(int reportFd, const std::string& path, const std::string& name) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Exit codes 2, 3 and 4 tell the stages apart, but the parent never looks at the exit status.
    if (library == nullptr) _exit(2);
    void* symbol = dlsym(library, name.c_str());
    if (symbol == nullptr) _exit(3);
    const char found = 'F';
    // The marker goes out before the call, so an export that crashes or never returns still counts
    // as called.
    if (write(reportFd, &found, 1) != 1) _exit(4);
    using Function = long (*)();
    reinterpret_cast<Function>(symbol)();
    _exit(0);
}

}  // namespace

bool ChildProcessLibraryCaller::CallExport(const std::string& path, const std::string& name) {
    int fds[2];
    // O_CLOEXEC keeps the pipe's ends out of any program that is started by exec.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        CallInChild(fds[1], path, name);
    }
    // With the write end closed here, only the child holds it, so the read sees end of file once
    // the child ends.
    close(fds[1]);

    // The marker arrives before the call; the pipe closes when the child ends.
    bool called = false;
    const auto deadline = std::chrono::steady_clock::now() + limit_;
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char byte = 0;
        const ssize_t n = read(fds[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n == 1 && byte == 'F') called = true;
        if (n <= 0) open = false;
    }
    close(fds[0]);
    // The pipe is still open only when the time limit ran out first; the kill comes before waitpid
    // so that the wait cannot hang.
    if (open) kill(child, SIGKILL);
    int status = 0;
    // Reaping the child leaves no zombie process behind.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return called;
}

}  // namespace kavrik::platform
