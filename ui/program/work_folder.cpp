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

ProgramOptions WithUsableWorkFolder(ProgramOptions options) {
    options.workdir = UsableWorkFolder(options.workdir, UserFolders::FromEnvironment());
    return options;
}

}  // namespace kavrik::program
