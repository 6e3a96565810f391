// The version of the running system, read once when the object is made.
//
// On Linux the numbers are those of the kernel release (major, minor, patch as the build) and
// the platform id is kPlatformLinux, so none of the Windows tests is true and no Windows system
// requirement applies. The Windows platform ids are kept so the tests read as documented.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavrik::setupsupport {

class OsVersion {
public:
    static constexpr std::uint32_t kPlatformWin32Windows = 1;  // 95, 98, ME
    static constexpr std::uint32_t kPlatformWin32Nt = 2;
    static constexpr std::uint32_t kPlatformLinux = 0x4C4E5800;

    // Reads the running kernel's release; throws WinException "Couldn't check Windows version"
    // when the system does not tell.
    OsVersion();
    OsVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t platformId);

    // Reads "6.1.0-18-amd64" style release texts; missing numbers are 0.
    static OsVersion FromKernelRelease(std::string_view release);

    std::uint32_t major() const { return major_; }
    std::uint32_t minor() const { return minor_; }
    std::uint32_t build() const { return build_; }
    std::uint32_t platformId() const { return platformId_; }

    bool IsNT() const { return platformId_ == kPlatformWin32Nt; }
    bool Is9x() const { return platformId_ == kPlatformWin32Windows; }
    bool IsWin95() const { return Is9x() && major_ == 4 && minor_ == 0; }
    bool IsWin98() const { return Is9x() && major_ == 4 && minor_ == 10; }
    bool IsWinME() const { return Is9x() && major_ == 4 && minor_ == 90; }
    bool IsNT4() const { return IsNT() && major_ <= 4; }
    bool IsWin2000() const { return IsNT() && major_ == 5 && minor_ == 0; }
    bool IsWinXP() const { return IsNT() && major_ == 5 && minor_ == 1; }

private:
    std::uint32_t major_ = 0;
    std::uint32_t minor_ = 0;
    std::uint32_t build_ = 0;
    std::uint32_t platformId_ = 0;
};

}  // namespace kavrik::setupsupport
