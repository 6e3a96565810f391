// A failed system call, as setup and uninstall report it: "<message>, Error <code>" with the
// caption "Exception".
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace kavrik::setupsupport {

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
