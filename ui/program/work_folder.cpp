#include "work_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kavrik::program {

namespace fs = std::filesystem;

namespace {

bool Writable(const fs::path& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

fs::path UserDataFolder(const UserFolders& user) {
    if (!user.xdgDataHome.empty() && user.xdgDataHome.front() == '/') return fs::path(user.xdgDataHome) / "kavrik";
    if (user.home.empty()) return {};
    return fs::path(user.home) / ".local" / "share" / "kavrik";
}

}  // namespace

UserFolders UserFolders::FromEnvironment() {
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    return {home != nullptr ? home : "", data != nullptr ? data : ""};
}

fs::path UsableWorkFolder(const fs::path& requested, const UserFolders& user) {
    std::error_code ec;
    const fs::path configs = requested / "configs";
    const bool hasConfigs = fs::is_directory(configs, ec);
    if (Writable(requested) && (!hasConfigs || Writable(configs))) return requested;

    const fs::path data = UserDataFolder(user);
    if (data.empty() || fs::weakly_canonical(data, ec) == fs::weakly_canonical(requested, ec)) return requested;
    fs::create_directories(data / "configs", ec);
    if (ec || !Writable(data / "configs")) return requested;
    if (hasConfigs) {
        for (const auto& entry : fs::directory_iterator(configs, ec)) {
            std::error_code entryError;
            if (!entry.is_regular_file(entryError)) continue;
            const fs::path target = data / "configs" / entry.path().filename();
            if (!fs::exists(target, entryError)) fs::copy_file(entry.path(), target, entryError);
        }
    }
    return data;
}

std::string WorkFolderProblem(const fs::path& requested) {
    std::error_code ec;
    if (fs::is_directory(requested, ec)) return {};
    return "--workdir: not a folder: " + requested.string();
}

fs::path SharedDataFolder(const fs::path& programFolder) {
    if (programFolder.empty()) return {};
    const fs::path shared = (programFolder / ".." / "share" / "kavrik").lexically_normal();
    std::error_code ec;
    return fs::is_directory(shared, ec) ? shared : fs::path();
}

void SeedStationNames(const fs::path& workFolder, const fs::path& sharedData) {
    if (sharedData.empty()) return;
    std::error_code ec;
    const fs::path names = sharedData / "kavrik.txt";
    const fs::path target = workFolder / "configs" / "kavrik.txt";
    if (!fs::is_regular_file(names, ec) || fs::symlink_status(target, ec).type() != fs::file_type::not_found) return;
    fs::create_directories(workFolder / "configs", ec);
    if (!ec) fs::copy_file(names, target, ec);
}

ProgramOptions WithUsableWorkFolder(ProgramOptions options) {
    options.workdir = UsableWorkFolder(options.workdir, UserFolders::FromEnvironment());
    std::error_code ec;
    SeedStationNames(options.workdir, SharedDataFolder(fs::read_symlink("/proc/self/exe", ec).parent_path()));
    return options;
}

}  // namespace kavrik::program
