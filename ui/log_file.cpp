#include "ui/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/io/config_file.h"

namespace kavrik::ui {

std::string ToDiskLineEnds(std::string_view text, LoneCarriageReturns lone) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t pendingCr = 0;  // carriage returns not yet written: they may precede a line feed
    for (const char c : text) {
        if (c == '\r') {
            ++pendingCr;
            continue;
        }
        if (c != '\n' && lone == LoneCarriageReturns::Kept) out.append(pendingCr, '\r');
        pendingCr = 0;
        if (c == '\n') out += '\r';
        out += c;
    }
    if (lone == LoneCarriageReturns::Kept) out.append(pendingCr, '\r');
    return out;
}

namespace {

// False with errno and `problem` set.
bool Refuse(std::string* problem, int error, const std::string& why) {
    if (problem != nullptr) *problem = why.empty() ? std::strerror(error) : why;
    errno = error;
    return false;
}

}  // namespace

bool AppendLogEntry(const std::filesystem::path& file, std::string_view text, LoneCarriageReturns lone, std::string* problem) {
    const std::string bytes = ToDiskLineEnds(text, lone);
    // Without waiting: a FIFO with no reader fails at once (ENXIO), one with a reader opens and
    // is turned down below.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    struct stat before {};
    if (fd < 0) {
        const int error = errno;
        if (::stat(file.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
            return Refuse(problem, 0, platform::NotARegularFile(before.st_mode));
        return Refuse(problem, error, {});
    }
    const bool sized = ::fstat(fd, &before) == 0;
    if (sized && !S_ISREG(before.st_mode)) {
        ::close(fd);
        return Refuse(problem, 0, platform::NotARegularFile(before.st_mode));
    }
    // Back to ordinary writes: a regular file's writes do not wait on anyone anyway.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::size_t written = 0;
    errno = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool complete = written == bytes.size();
    int error = complete ? 0 : (errno != 0 ? errno : EIO);
    if (!complete && written > 0 && sized) {
        // Take the torn entry back off; what was there before stays as it was.
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return Refuse(problem, error, {});
    errno = 0;
    return true;
}

}  // namespace kavrik::ui
