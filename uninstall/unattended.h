// The uninstaller without anyone to ask (KAVRIK_UNINSTALL_ANSWER=yes): it answers Yes to the
// confirmation and "No to All" to shared files whose count reached zero (they stay), prints
// each group's label on `out` as the group completes, then the closing text and the list of
// what could not be removed, one per line.
#pragma once

#include <cstdio>

#include "platform/registry.h"
#include "uninstall/removal_view.h"
#include "uninstall/uninstall_model.h"

namespace kavrik::uninstall {

inline constexpr const char* kAnswerVariable = "KAVRIK_UNINSTALL_ANSWER";
inline constexpr const char* kNoDisplay =
    "uninstall: no display to ask on; set KAVRIK_UNINSTALL_ANSWER=yes to uninstall without questions";

// The job's run without windows; 0 when everything was removed, 1 when UninstallErrors is not
// empty.
int RunUnattended(UninstallModel& model, platform::Registry& registry, Unregistration& unregistration, std::FILE* out,
                  std::FILE* err);

}  // namespace kavrik::uninstall
