#include "ui/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

bool AppendLogEntry(const std::filesystem::path& file, std::string_view text, LoneCarriageReturns lone) {
    const std::string bytes = ToDiskLineEnds(text, lone);
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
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
    errno = error;
    return error == 0;
}

}  // namespace kavrik::ui
