// Starting another program, without waiting for it or with a handle to wait for its end.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kavrik::platform {

// A program that was started and can be waited for. Destroying it lets the program run on.
class StartedProcess {
public:
    virtual ~StartedProcess() = default;
    // Blocks until the program has ended (no time limit).
    virtual void Wait() = 0;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` with the arguments (the first is the program's own name) in the working
    // folder (empty: the current one). True when the program was started.
    virtual bool Start(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder) = 0;
    // The same, keeping a handle to wait for the program; null when it could not be started.
    virtual std::unique_ptr<StartedProcess> StartWatched(const std::string& program, const std::vector<std::string>& arguments,
                                                         const std::string& workingFolder) = 0;
};

class SpawnLauncher final : public ProcessLauncher {
public:
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& workingFolder) override;
    std::unique_ptr<StartedProcess> StartWatched(const std::string& program, const std::vector<std::string>& arguments,
                                                 const std::string& workingFolder) override;
};

}  // namespace kavrik::platform
