// Starting another program without waiting for it.
#pragma once

#include <string>
#include <vector>

namespace kavrik::platform {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts `program` with the arguments (the first is the program's own name) in the working
  // folder (empty: the current one). True when the program was started.
  virtual bool Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder) = 0;
};

class SpawnLauncher final : public ProcessLauncher {
 public:
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& workingFolder) override;
};

}  // namespace kavrik::platform
