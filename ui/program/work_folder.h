// Where kavrik keeps its files: the station names, system table and settings (kavrik.txt,
// kavrik.dat, kavrik.ini) and the logs (logfiles/).
//
// A work folder holds both, as configs/ and logfiles/. It is the folder --workdir names, else
// the current folder when it has configs/ (the applications-menu entry starts kavrik in its
// installation folder), else the program's own folder when it has configs/ (an installation
// started from a shell elsewhere). Without one, and when the work folder cannot be written (an
// installation made by root and run by a user), kavrik uses the user's own folders:
// $XDG_CONFIG_HOME/kavrik for the configuration files and $XDG_DATA_HOME/kavrik/logfiles for
// the logs (by default ~/.config and ~/.local/share), made when missing. The user's
// configuration folder gets a copy of each file of the work folder's configs/ it does not have
// yet, so the station names travel along and the user's own changes (the system table saved at
// exit) are kept.
#pragma once

#include <filesystem>
#include <string>

#include "program_options.h"

namespace kavrik::program {

struct UserFolders {
    std::string home;           // $HOME
    std::string xdgDataHome;    // $XDG_DATA_HOME; ignored when empty or not absolute
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME; the same
    static UserFolders FromEnvironment();
};

struct WorkFolders {
    std::filesystem::path configs;  // kavrik.txt, kavrik.dat, kavrik.ini
    std::filesystem::path logs;     // the folder holding logfiles/
    bool operator==(const WorkFolders&) const = default;
};

// The folders kavrik uses, by the rules above. `requested` is the --workdir folder when
// `given`, else the current folder; `programFolder` is the folder of the running program.
// When even the user's folders cannot be made, the work folder (or the current folder): the
// decoder runs on and only its writes fail.
WorkFolders ChooseWorkFolders(const std::filesystem::path& requested, bool given, const std::filesystem::path& programFolder,
                              const UserFolders& user);

// Why `requested` cannot be a work folder at all (missing, or no folder): "--workdir: not a
// folder: PATH"; empty when it is a folder. Checked before any stand-in is looked for.
std::string WorkFolderProblem(const std::filesystem::path& requested);

// The folder of the running program (empty when it cannot be told).
std::filesystem::path ProgramFolder();

// Where the data installed with the program is: PROGRAM/../share/kavrik (as the Debian package
// lays it out) when that folder exists, else empty.
std::filesystem::path SharedDataFolder(const std::filesystem::path& programFolder);

// A configuration folder without station names of its own gets a copy of the installed ones
// (`sharedData`/kavrik.txt), where the user may change them; names already
// there are kept. Failures only leave the built-in names in force.
void SeedStationNames(const std::filesystem::path& configs, const std::filesystem::path& sharedData);

// The options with their folders chosen (configFolder and logFolder set; a --workdir folder
// gets the configs/ it lacks). The configuration folder gets the installed
// station names when it has none.
ProgramOptions WithUsableWorkFolder(ProgramOptions options);

}  // namespace kavrik::program
