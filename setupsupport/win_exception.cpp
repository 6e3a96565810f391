/*
 * Builds WinException from a message and an error code, taking errno when no code is given. A null
 * message becomes "". ReportText formats both parts.
 */
#include "setupsupport/win_exception.h"

#include <cerrno>
#include <cstdio>

namespace kavrik::setupsupport {

WinException::WinException(const char* message) : WinException(message, static_cast<std::uint32_t>(errno)) {}

WinException::WinException(const char* message, std::uint32_t code) : code_(code), message_(message != nullptr ? message : "") {}

std::string WinException::ReportText() const {
    // Measures first, then writes into n + 1 chars for the terminator and trims it: "Failed" with
    // code 5 gives "Failed, Error 5", where n = 15.
    const int n = std::snprintf(nullptr, 0, "%s, Error %d", message_, static_cast<int>(code_));
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%s, Error %d", message_, static_cast<int>(code_));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

}  // namespace kavrik::setupsupport
