// The folders the installer's variables name, in their Linux meaning.
//
//   Desktop            XDG_DESKTOP_DIR of user-dirs.dirs, else $HOME/Desktop
//   StartMenu,
//   StartMenuPrograms  $XDG_DATA_HOME/applications (where desktop entries make menu items)
//   StartUp            $XDG_CONFIG_HOME/autostart
//   Common...          the per-user folder of the same name (the system is not of the NT family)
//   ProgramFiles       $HOME/.local/opt, or /opt as root
//   CommonFiles        ProgramFiles + "/common"
//   WinDir             the prefix that holds system-wide shared files: $HOME/.local, or
//                      /usr/local as root
//   WinSysDir          its library folder, WinDir + "/lib" (where shared libraries go)
//
// Paths have no trailing "/".
#pragma once

#include <string>

#include "platform/environment.h"

namespace kavrik::platform {

struct SpecialFolders {
    std::string desktop;
    std::string startUp;
    std::string startMenu;
    std::string startMenuPrograms;
    std::string commonDesktop;
    std::string commonStartUp;
    std::string commonStartMenu;
    std::string commonStartMenuPrograms;
    std::string programFiles;
    std::string commonFiles;
    std::string winDir;
    std::string winSysDir;
};

// Reads user-dirs.dirs from $XDG_CONFIG_HOME for the desktop folder; everything else comes
// from the environment.
SpecialFolders ResolveSpecialFolders(const Environment& env);

// The desktop folder named by the text of a user-dirs.dirs file (a line
// XDG_DESKTOP_DIR="$HOME/..." or an absolute path); empty when it names none.
std::string DesktopFromUserDirs(std::string_view userDirsText, const std::string& home);

}  // namespace kavrik::platform
