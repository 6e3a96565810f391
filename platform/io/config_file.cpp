/*
 * Reads at most limit bytes of a configuration file. The path is checked with stat before opening
 * and the descriptor with fstat after, so only a regular file is read. A missing path gives
 * Missing; any other problem gives Ignored with a short reason.
 */
#include "platform/io/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kavrik::platform {

namespace {

ConfigFileRead Ignored(std::string reason) { return {ConfigFileRead::Outcome::Ignored, {}, std::move(reason)}; }

}  // namespace

// Device, FIFO and socket get their own words; any other non-regular type gets the general reason.
std::string NotARegularFile(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "a directory, not a file";
    if (S_ISFIFO(mode)) return "a FIFO, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    return "not a regular file";
}

ConfigFileRead ReadConfigFile(const std::filesystem::path& path, std::size_t limit) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A default ConfigFileRead has outcome Missing.
        if (errno == ENOENT) return {};
        return Ignored(std::string("cannot be opened: ") + std::strerror(errno));
    }
    if (std::string why = NotARegularFile(st.st_mode); !why.empty()) return Ignored(std::move(why));
    // Without waiting, in case the file was swapped for a FIFO since the look above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Gone between stat and open: still just missing.
        if (errno == ENOENT) return {};
        return Ignored(std::string("cannot be opened: ") + std::strerror(errno));
    }
    ConfigFileRead result;
    // Checked again on the descriptor, since the path may have been replaced after the stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result =
            Ignored(::fstat(fd, &st) == 0 ? NotARegularFile(st.st_mode) : std::string("cannot be read: ") + std::strerror(errno));
        ::close(fd);
        return result;
    }
    result.outcome = ConfigFileRead::Outcome::Read;
    char buffer[8192];
    // Each read asks for at most what is left; with a limit of 10000 it reads 8192 and then 1808.
    while (result.bytes.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - result.bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A read error drops what was read so far: bytes end up empty and outcome is Ignored.
            result = Ignored(std::string("cannot be read: ") + std::strerror(errno));
            break;
        }
        // End of file before the limit: the whole file is in bytes.
        if (n == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

}  // namespace kavrik::platform
