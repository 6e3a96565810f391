#include "platform/process_launcher.h"

#include <spawn.h>

extern char** environ;

namespace kavrik::platform {

bool SpawnLauncher::Start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  bool ok = workingFolder.empty() || posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0;
  pid_t child = 0;
  ok = ok && posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

}  // namespace kavrik::platform
