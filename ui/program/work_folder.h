// Where kavrik keeps configs/ and logfiles/ when the folder it was given (by default the
// current one, which the applications-menu entry makes the installation folder) cannot be
// written, as with an installation made by root and run by a user: the user's data folder,
// $XDG_DATA_HOME/kavrik (by default ~/.local/share/kavrik). Its configs/ gets a copy of each
// file of the installed configs/ it does not have yet, so the station names travel along and
// the user's own changes (the system table kavrik saves at exit) are kept.
#pragma once

#include <filesystem>
#include <string>

#include "program_options.h"

namespace kavrik::program {

struct UserFolders {
    std::string home;         // $HOME
    std::string xdgDataHome;  // $XDG_DATA_HOME; ignored when empty or not absolute
    static UserFolders FromEnvironment();
};

// The folder itself when kavrik can write it (and its configs/, when there is one); otherwise
// the user's data folder, made and filled as above. When even that cannot be made, the folder
// given: the decoder runs on and only its writes fail.
std::filesystem::path UsableWorkFolder(const std::filesystem::path& requested, const UserFolders& user);

// Why `requested` cannot be a work folder at all (missing, or no folder): "--workdir: not a
// folder: PATH"; empty when it is a folder. Checked before any stand-in is looked for.
std::string WorkFolderProblem(const std::filesystem::path& requested);

// Where the data installed with the program is: PROGRAM/../share/kavrik (as the Debian package
// lays it out) when that folder exists, else empty.
std::filesystem::path SharedDataFolder(const std::filesystem::path& programFolder);

// A work folder without station names of its own gets a copy of the installed ones
// (`sharedData`/kavrik.txt) in its configs/, where the user may change them; names already
// there are kept. Failures only leave the built-in names in force.
void SeedStationNames(const std::filesystem::path& workFolder, const std::filesystem::path& sharedData);

// The options with their work folder replaced by the usable one, given the installed station
// names when it has none.
ProgramOptions WithUsableWorkFolder(ProgramOptions options);

}  // namespace kavrik::program
