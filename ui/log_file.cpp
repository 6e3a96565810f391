#include "ui/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kavrik::ui {

std::string ToDiskLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool AppendLogEntry(const std::filesystem::path& file, std::string_view text) {
    const std::string bytes = ToDiskLineEnds(text);
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool complete = written == bytes.size();
    if (!complete && written > 0 && sized) {
        // Take the torn entry back off; what was there before stays as it was.
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
    }
    const bool closed = ::close(fd) == 0;
    return complete && closed;
}

}  // namespace kavrik::ui
