/*
 * Schedules nothing and returns false, whatever the arguments.
 */
#include "setupsupport/restart_rename.h"

namespace kavrik::setupsupport {

bool AddWinInitRename(const std::optional<std::string>& /*target*/, const std::string& /*source*/) { return false; }

}  // namespace kavrik::setupsupport
