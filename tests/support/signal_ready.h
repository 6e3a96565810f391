// Waiting until a child process can take a stop signal: one sent before its handler is in place
// ends it by the signal's default action instead, which a loaded machine (a sanitized build, the
// suite run in parallel) makes likely after any fixed pause.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace kavrik::testing {

// True once the process `pid` catches `signal` (its /proc status lists a handler for it); false
// when `limit` passes first or the process is gone.
inline bool WaitUntilCaught(pid_t pid, int signal, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    do {
        std::ifstream in(status);
        if (!in) return false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            if ((caught >> (signal - 1)) & 1u) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace kavrik::testing
