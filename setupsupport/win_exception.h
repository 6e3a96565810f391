// A failed system call, as setup and uninstall report it: "<message>, Error <code>" with the
// caption "Exception".
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace kavrik::setupsupport {

// The messages setup and uninstall throw with.
namespace win_message {
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kComInit = "Couldn't initialize COM";
inline constexpr const char* kWindowsVersion = "Couldn't check Windows version";
inline constexpr const char* kRegisterClass = "RegisterClassEx";
inline constexpr const char* kCreateWindow = "Can't create application window";
inline constexpr const char* kDesktopFolder = "SHGetDesktopFolder failed";
inline constexpr const char* kShellMalloc = "Couldn't obtain Shell Malloc";
}  // namespace win_message

class WinException : public std::exception {
public:
    // Takes the calling thread's last error (errno) now.
    explicit WinException(const char* message);
    WinException(const char* message, std::uint32_t code);

    std::uint32_t code() const { return code_; }
    const char* message() const { return message_; }
    // "%s, Error %d"
    std::string ReportText() const;
    const char* what() const noexcept override { return message_; }

    static constexpr const char* kCaption = "Exception";

private:
    std::uint32_t code_;
    const char* message_;  // a constant text
};

}  // namespace kavrik::setupsupport
