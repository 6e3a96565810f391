// Renames and deletions deferred to the next restart.
//
// Linux needs none: a file in use can be replaced by renaming over it and deleted while it is
// open, so nothing ever waits for a restart.
#pragma once

#include <optional>
#include <string>

namespace kavrik::setupsupport {

// Schedules nothing and returns false: no restart is needed for `source` to move to `target`
// (or, without a target, to go away).
bool AddWinInitRename(const std::optional<std::string>& target, const std::string& source);

}  // namespace kavrik::setupsupport
