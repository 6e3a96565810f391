/*
 * Reads the kernel release with uname and parses its leading dotted numbers into major, minor and
 * build, with kPlatformLinux as the platform id.
 */
#include "setupsupport/os_version.h"

#include <sys/utsname.h>

#include <array>
#include <limits>

#include "setupsupport/win_exception.h"

namespace kavrik::setupsupport {

OsVersion::OsVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t platformId)
    : major_(major), minor_(minor), build_(build), platformId_(platformId) {}

OsVersion OsVersion::FromKernelRelease(std::string_view release) {
    std::array<std::uint32_t, 3> numbers{};
    std::size_t pos = 0;
    for (auto& number : numbers) {
        std::uint64_t value = 0;
        bool any = false;
        while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(release[pos] - '0');
            // Saturates at the 32-bit maximum instead of overflowing.
            if (value > std::numeric_limits<std::uint32_t>::max()) value = std::numeric_limits<std::uint32_t>::max();
            any = true;
            ++pos;
        }
        number = static_cast<std::uint32_t>(value);
        // Stops at the first part without digits or without a following dot: "6.1.0-18-amd64"
        // gives 6, 1 and 0 and stops at '-', and "5" leaves minor and build at 0.
        if (!any || pos >= release.size() || release[pos] != '.') break;
        ++pos;
    }
    return OsVersion(numbers[0], numbers[1], numbers[2], kPlatformLinux);
}

OsVersion::OsVersion() {
    struct utsname name {};
    // A failing uname throws rather than leaving the version at zero.
    if (uname(&name) != 0) throw WinException(win_message::kWindowsVersion);
    *this = FromKernelRelease(name.release);
}

}  // namespace kavrik::setupsupport
