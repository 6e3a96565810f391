// Where the registry store lives: $SETUP_REGISTRY when set; as root
// /var/lib/kavrik-setup/registry.sqlite3; otherwise
// ${XDG_DATA_HOME:-$HOME/.local/share}/kavrik-setup/registry.sqlite3.
#pragma once

#include <string>

#include "platform/environment.h"

namespace kavrik::platform {

std::string RegistryStorePath(const Environment& env);

// $XDG_DATA_HOME, or $HOME/.local/share when it is unset or not an absolute path.
std::string XdgDataHome(const Environment& env);
// $XDG_CONFIG_HOME, or $HOME/.config when it is unset or not an absolute path.
std::string XdgConfigHome(const Environment& env);

}  // namespace kavrik::platform
