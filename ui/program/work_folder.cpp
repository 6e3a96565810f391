/*
 * Decides where configuration files and logs go. A work folder is accepted when it and its
 * configs/ can be written. Otherwise the user's XDG folders are made and get the configuration
 * files they lack, and if even that fails the work folder is kept and only writes fail.
 * WithUsableWorkFolder runs the choice from the environment and the program's location, then seeds
 * the station names.
 */
#include "work_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kavrik::program {

namespace fs = std::filesystem;

namespace {

// Adding files to a folder needs both write and search permission on it.
bool Writable(const fs::path& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

bool HasConfigs(const fs::path& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder / "configs", ec);
}

// Only an absolute variable is taken; otherwise the default under home is used, e.g. home /home/u
// with ".config" gives /home/u/.config/kavrik, and without a home the empty path tells the caller
// there is no user folder.
fs::path XdgFolder(const std::string& variable, const std::string& home, const char* fallback) {
    if (!variable.empty() && variable.front() == '/') return fs::path(variable) / "kavrik";
    if (home.empty()) return {};
    return fs::path(home) / fallback / "kavrik";
}

bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // weakly_canonical lets folders that do not exist yet be compared, after links and dot
    // segments are resolved.
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Copies each regular file of `from` that `to` does not have yet.
void CopyMissing(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError)) continue;
        const fs::path target = to / entry.path().filename();
        // symlink_status makes even a dangling link count as present, so nothing already at the
        // target is overwritten; a failed copy only skips that file.
        if (!fs::exists(fs::symlink_status(target, entryError))) fs::copy_file(entry.path(), target, entryError);
    }
}

}  // namespace

UserFolders UserFolders::FromEnvironment() {
    auto get = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    return {get("HOME"), get("XDG_DATA_HOME"), get("XDG_CONFIG_HOME")};
}

WorkFolders ChooseWorkFolders(const fs::path& requested, bool given, const fs::path& programFolder, const UserFolders& user) {
    fs::path work;
    if (given || HasConfigs(requested)) {
        work = requested;
    } else if (HasConfigs(programFolder)) {
        work = programFolder;
    }
    // A given folder without configs/ still qualifies, e.g. a writable --workdir /w gives
    // {/w/configs, /w}, and the caller makes its configs/.
    if (!work.empty() && Writable(work) && (!HasConfigs(work) || Writable(work / "configs"))) return {work / "configs", work};

    const fs::path standIn = work.empty() ? requested : work;
    const WorkFolders asIs{standIn / "configs", standIn};
    const fs::path configs = XdgFolder(user.xdgConfigHome, user.home, ".config");
    const fs::path data = XdgFolder(user.xdgDataHome, user.home, ".local/share");
    if (configs.empty() || data.empty() || SameFolder(data, standIn) || SameFolder(configs, standIn / "configs")) return asIs;
    std::error_code ec;
    fs::create_directories(configs, ec);
    if (ec || !Writable(configs)) return asIs;
    // This result is not checked; only later log writes would fail.
    fs::create_directories(data / "logfiles", ec);
    // The user's data folder held the configuration files of an unwritable installation before
    // they moved to the configuration folder: a table learnt there comes along.
    CopyMissing(data / "configs", configs);
    // Runs after the data folder's copy, and present files are skipped, so a file from the data
    // folder wins over the installation's.
    if (HasConfigs(work)) CopyMissing(work / "configs", configs);
    return {configs, data};
}

std::string WorkFolderProblem(const fs::path& requested) {
    std::error_code ec;
    if (fs::is_directory(requested, ec)) return {};
    return "--workdir: not a folder: " + requested.string();
}

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

fs::path SharedDataFolder(const fs::path& programFolder) {
    if (programFolder.empty()) return {};
    // lexically_normal resolves the dots as text, e.g. /usr/bin/../share/kavrik becomes
    // /usr/share/kavrik.
    const fs::path shared = (programFolder / ".." / "share" / "kavrik").lexically_normal();
    std::error_code ec;
    return fs::is_directory(shared, ec) ? shared : fs::path();
}

void SeedStationNames(const fs::path& configs, const fs::path& sharedData) {
    if (sharedData.empty()) return;
    std::error_code ec;
    const fs::path names = sharedData / "kavrik.txt";
    const fs::path target = configs / "kavrik.txt";
    // Any existing entry at the target, even a dangling link, stops the seeding, so the user's
    // names are never replaced.
    if (!fs::is_regular_file(names, ec) || fs::symlink_status(target, ec).type() != fs::file_type::not_found) return;
    fs::create_directories(configs, ec);
    if (!ec) fs::copy_file(names, target, ec);
}

ProgramOptions WithUsableWorkFolder(ProgramOptions options) {
    const WorkFolders folders =
        ChooseWorkFolders(options.workdir, options.workdirGiven, ProgramFolder(), UserFolders::FromEnvironment());
    options.configFolder = folders.configs;
    options.logFolder = folders.logs;
    // The folder the user named is theirs to fill: without its configs/ the system table learnt
    // in the run would have nowhere to go at the end.
    if (options.workdirGiven) {
        std::error_code ec;
        fs::create_directories(options.configFolder, ec);
    }
    SeedStationNames(options.configFolder, SharedDataFolder(ProgramFolder()));
    return options;
}

}  // namespace kavrik::program
