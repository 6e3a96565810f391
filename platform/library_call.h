// Calling a shared library's registration function (DllRegisterServer, DllUnregisterServer).
#pragma once

#include <chrono>
#include <string>

namespace kavrik::platform {

class LibraryCaller {
public:
    virtual ~LibraryCaller() = default;
    // Loads the library, looks up the exported function `name` (no arguments) and calls it.
    // True when the function was found and called; what it returns is not looked at.
    virtual bool CallExport(const std::string& path, const std::string& name) = 0;
};

// Does the loading and the call in a child process, so a faulty library (one that crashes or
// ends the process) cannot take the caller down. A child still running after `limit` is
// killed; the call then still counts as made.
class ChildProcessLibraryCaller final : public LibraryCaller {
public:
    explicit ChildProcessLibraryCaller(std::chrono::milliseconds limit = std::chrono::seconds(30)) : limit_(limit) {}
    bool CallExport(const std::string& path, const std::string& name) override;

private:
    std::chrono::milliseconds limit_;
};

}  // namespace kavrik::platform
