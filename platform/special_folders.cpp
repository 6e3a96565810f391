/*
 * Resolves the installer's special folders from the environment. Only the desktop comes from the
 * user-dirs.dirs file, when it names one; every other folder is derived from HOME, the XDG folders
 * and whether the process runs as root, and each common folder copies its per-user counterpart.
 */
#include "platform/special_folders.h"

#include <fstream>
#include <iterator>

#include "platform/registry_location.h"

namespace kavrik::platform {

std::string DesktopFromUserDirs(std::string_view text, const std::string& home) {
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
    std::size_t lineStart = 0;
    // Scans line by line; the first usable XDG_DESKTOP_DIR line wins, and a malformed one is
    // skipped rather than ending the search.
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // After the last line lineEnd equals text.size(), so lineStart passes the end and the loop
        // stops.
        lineStart = lineEnd + 1;
        // The key must open the line exactly: a line with leading spaces or a comment sign before
        // it is skipped.
        if (line.substr(0, kKey.size()) != kKey) continue;
        line.remove_prefix(kKey.size());
        const std::size_t close = line.find('"');
        if (close == std::string_view::npos) continue;
        line = line.substr(0, close);
        std::string path;
        if (line.substr(0, 5) == "$HOME") {
            // XDG_DESKTOP_DIR="$HOME/Bureau" with home /home/a gives /home/a/Bureau.
            path = home + std::string(line.substr(5));
        } else if (!line.empty() && line.front() == '/') {
            path = std::string(line);
        } else {
            // A relative path or an empty value names no desktop, so the search goes on.
            continue;
        }
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // "$HOME/" alone means the desktop is switched off; the home folder is no desktop.
        if (path == home) continue;
        return path;
    }
    return {};
}

SpecialFolders ResolveSpecialFolders(const Environment& env) {
    const std::string home = env.Get("HOME");
    const std::string dataHome = XdgDataHome(env);
    const std::string configHome = XdgConfigHome(env);

    std::string userDirs;
    // A missing or unreadable file leaves userDirs empty, and the desktop then falls back to
    // $HOME/Desktop.
    if (std::ifstream in(configHome + "/user-dirs.dirs", std::ios::binary); in) {
        userDirs.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    SpecialFolders f;
    f.desktop = DesktopFromUserDirs(userDirs, home);
    if (f.desktop.empty()) f.desktop = home + "/Desktop";
    f.startMenu = dataHome + "/applications";
    f.startMenuPrograms = f.startMenu;
    f.startUp = configHome + "/autostart";
    f.commonDesktop = f.desktop;
    f.commonStartUp = f.startUp;
    f.commonStartMenu = f.startMenu;
    f.commonStartMenuPrograms = f.startMenuPrograms;
    // As root programs go below /opt and shared files below /usr/local; otherwise both go below
    // $HOME/.local.
    f.programFiles = env.isRoot ? "/opt" : home + "/.local/opt";
    f.commonFiles = f.programFiles + "/common";
    f.winDir = env.isRoot ? "/usr/local" : home + "/.local";
    f.winSysDir = f.winDir + "/lib";
    return f;
}

}  // namespace kavrik::platform
