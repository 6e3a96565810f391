#include "platform/io/display_check.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"

namespace kavrik::platform {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t to = std::min(text.find(separator, from), text.size());
        if (to > from) parts.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return parts;
}

// The folders the toolkit looks for platform plugins in, the variables first.
[[maybe_unused]] std::vector<fs::path> PluginFolders(const VariableSource& variable) {
    std::vector<fs::path> folders;
    for (const std::string& folder : Split(variable("QT_QPA_PLATFORM_PLUGIN_PATH"), ':')) folders.emplace_back(folder);
    for (const std::string& folder : Split(variable("QT_PLUGIN_PATH"), ':')) folders.push_back(fs::path(folder) / "platforms");
#ifdef KAVRIK_QT_PLUGIN_DIR
    folders.push_back(fs::path(KAVRIK_QT_PLUGIN_DIR) / "platforms");
#endif
    return folders;
}

// True when a plugin file whose name starts with `stem` lies in one of the folders. Without
// the toolkit's own folder to look in, nothing can be ruled out.
bool PluginInstalled(const VariableSource& variable, const std::string& stem) {
#ifndef KAVRIK_QT_PLUGIN_DIR
    (void)variable;
    (void)stem;
    return true;
#else
    for (const fs::path& folder : PluginFolders(variable)) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with(stem) && name.ends_with(".so")) return true;
        }
    }
    return false;
#endif
}

bool ConnectUnix(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return connected;
}

bool ConnectTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool connected = false;
    for (const addrinfo* a = found; a != nullptr && !connected; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return connected;
}

// The X server's socket answers: "[host]:number[.screen]".
bool XSocketAnswers(const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const std::string digits = rest.substr(0, rest.find('.'));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
    const int number = std::atoi(digits.c_str());
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + digits;
        return ConnectUnix(path, true) || ConnectUnix(path, false);
    }
    return ConnectTcp(host, 6000 + number);
}

// The X server accepts us, authorisation included, as the toolkit will ask it to; the
// connection that shows it is returned, empty when there is none. The library is loaded only for
// this, so that a program without windows does not carry it; without it only the socket can be
// tried, and a token stands for the connection.
//
// An X server that resets when its last client leaves (Xvfb does unless told otherwise) turns
// away a client that comes during the reset, a few tens of milliseconds: the check of the program
// that started us may just have left. While the server's socket takes connections, the handshake
// is tried again for a few seconds before the display counts as unreachable.
std::shared_ptr<void> XServerConnection(const std::string& display) {
    const auto xcb = std::make_shared<DynamicLibrary>("libxcb.so.1");
    void* (*connect)(const char*, int*) = nullptr;
    int (*hasError)(void*) = nullptr;
    void (*disconnect)(void*) = nullptr;
    if (!xcb->Resolve("xcb_connect", connect) || !xcb->Resolve("xcb_connection_has_error", hasError) ||
        !xcb->Resolve("xcb_disconnect", disconnect))
        return XSocketAnswers(display) ? std::make_shared<int>(0) : nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (auto pause = std::chrono::milliseconds(10);; pause = std::min(pause * 2, std::chrono::milliseconds(500))) {
        void* connection = connect(display.c_str(), nullptr);
        // The library stays loaded while the connection is held.
        if (connection != nullptr && hasError(connection) == 0)
            return std::shared_ptr<void>(connection, [xcb, disconnect](void* held) { disconnect(held); });
        if (connection != nullptr) disconnect(connection);
        if (std::chrono::steady_clock::now() + pause > deadline || !XSocketAnswers(display)) break;
        std::this_thread::sleep_for(pause);
    }
    return nullptr;
}

bool WaylandAnswers(const VariableSource& variable) {
    if (!variable("WAYLAND_SOCKET").empty()) return true;  // handed over already connected
    std::string name = variable("WAYLAND_DISPLAY");
    if (name.empty()) name = "wayland-0";
    if (name.front() == '/') return ConnectUnix(name, false);
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    return !runtime.empty() && ConnectUnix(runtime + "/" + name, false);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Why the platform (a QT_QPA_PLATFORM entry, arguments after ':' allowed) cannot be started;
// empty when it can. The connection made to an X server that answers is handed to `connection`.
std::string PlatformProblem(const VariableSource& variable, const std::string& entry, std::shared_ptr<void>* connection) {
    const std::string key = entry.substr(0, entry.find(':'));
    if (key == "xcb") {
        const std::string display = variable("DISPLAY");
        if (display.empty()) return "no X display is named (DISPLAY)";
        if (!PluginInstalled(variable, "libqxcb")) return "the X11 platform plugin is not installed";
        *connection = XServerConnection(display);
        return *connection ? std::string() : "the X display " + Quoted(display) + " cannot be reached";
    }
    if (key.starts_with("wayland")) {
        if (!PluginInstalled(variable, "libqwayland")) return "the Wayland platform plugin is not installed";
        const std::string name = variable("WAYLAND_DISPLAY");
        return WaylandAnswers(variable)
                   ? std::string()
                   : "the Wayland display " + Quoted(name.empty() ? "wayland-0" : name) + " cannot be reached";
    }
    return PluginInstalled(variable, "libq" + key + ".so") ? std::string()
                                                           : "the window platform " + Quoted(key) + " is not installed";
}

}  // namespace

DisplayCheck CheckDisplay(const VariableSource& variable) {
    std::vector<std::string> candidates = Split(variable("QT_QPA_PLATFORM"), ';');
    if (candidates.empty()) {
        // What the toolkit would choose by itself: the session's own kind first.
        const bool x = !variable("DISPLAY").empty();
        const bool wayland = !variable("WAYLAND_DISPLAY").empty();
        if (wayland) candidates.emplace_back("wayland");
        if (x) candidates.insert(variable("XDG_SESSION_TYPE") == "wayland" ? candidates.end() : candidates.begin(), "xcb");
    }
    if (candidates.empty()) return {};
    DisplayCheck check{DisplayCheck::Outcome::Unreachable, {}, {}, {}};
    for (const std::string& candidate : candidates) {
        std::shared_ptr<void> connection;
        const std::string problem = PlatformProblem(variable, candidate, &connection);
        if (problem.empty()) return {DisplayCheck::Outcome::Usable, candidate, {}, std::move(connection)};
        check.problem += (check.problem.empty() ? "" : ", and ") + problem;
    }
    return check;
}

DisplayCheck CheckDisplay() {
    return CheckDisplay([](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return std::string(value != nullptr ? value : "");
    });
}

void UseDisplayPlatform(const DisplayCheck& check) {
    if (check.outcome == DisplayCheck::Outcome::Usable) ::setenv("QT_QPA_PLATFORM", check.platform.c_str(), 1);
}

}  // namespace kavrik::platform
