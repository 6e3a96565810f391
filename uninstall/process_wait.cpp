/*
 * Waits for a process to end. It prefers a pidfd, which becomes readable once the process ends.
 * Otherwise it reads the state letter in /proc/<pid>/stat every 20 ms until the process is gone, a
 * zombie or dead.
 */
#include "uninstall/process_wait.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "setupsupport/paths.h"

namespace kavrik::uninstall {

namespace {

// The state letter of /proc/<pid>/stat, after the command name in parentheses; 0 when the
// process is gone.
char ProcessState(pid_t pid) {
    const auto stat = setupsupport::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return 0;
    // The last ")" is used because the command name may itself hold ")" or spaces; in "12 (a) b) S
    // 1" the state letter is two characters after it, which is 'S'.
    const auto close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) return 0;
    return (*stat)[close + 2];
}

void PollProcFolder(pid_t pid) {
    while (true) {
        const char state = ProcessState(pid);
        if (state == 0 || state == 'Z' || state == 'X') return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

void WaitForProcessEnd(pid_t pid) { WaitForProcessEnd(pid, WaitMethod::ProcessFd); }

void WaitForProcessEnd(pid_t pid, WaitMethod method) {
    if (pid <= 0) return;
    if (method == WaitMethod::ProcessFd) {
        const long fd = syscall(SYS_pidfd_open, pid, 0);
        // ESRCH means the process is gone already; any other failure falls through to polling.
        if (fd < 0 && errno == ESRCH) return;
        if (fd >= 0) {
            // Readable once the process has ended.
            pollfd p{static_cast<int>(fd), POLLIN, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {}
            close(static_cast<int>(fd));
            return;
        }
    }
    PollProcFolder(pid);
}

}  // namespace kavrik::uninstall
