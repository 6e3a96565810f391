// Takes back what one run of the copying job made, from its installation record: a setup the
// user quits while it copies leaves nothing installed.
//
// As the uninstaller removes an installation, without asking and without following symbolic
// links: shared and system files lose the count this run gave them and go when it reaches 0 (or
// when they have none), then the application files, the program and application folders (only
// when empty), the registry keys (only when they have no subkeys). Registered libraries stay
// registered. A reinstallation's files replaced by this run go too; the folders of the earlier
// record stay when anything is left in them.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "setup/install_record.h"

namespace kavrik::setup {

// Returns one line for each thing that stayed ("File not deleted: \"<path>\" (<reason>)",
// "Folder not removed: ...").
std::vector<std::string> UndoInstallation(const InstallRecord& record, platform::Registry& registry);

}  // namespace kavrik::setup
