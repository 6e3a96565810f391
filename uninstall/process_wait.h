// Waiting for another process (the uninstaller's launcher) to end, by its process id.
#pragma once

#include <sys/types.h>

namespace kavrik::uninstall {

enum class WaitMethod { ProcessFd, ProcFolder };

// Blocks, without time limit, until the process has ended (a process that has ended but was
// not yet reaped by its parent counts as ended). Uses a pidfd and poll; where the kernel has
// no pidfd_open, looks at /proc/<pid> every few milliseconds. Returns at once for a process id
// that does not exist.
void WaitForProcessEnd(pid_t pid);
void WaitForProcessEnd(pid_t pid, WaitMethod method);

}  // namespace kavrik::uninstall
