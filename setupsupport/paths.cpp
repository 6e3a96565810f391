/*
 * Small path helpers on POSIX calls: the executable's folder through /proc/self/exe, splitting and
 * joining at '/', existence through stat, and reading a whole file into memory.
 */
#include "setupsupport/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "setupsupport/win_exception.h"

namespace kavrik::setupsupport {

std::string ModuleFolder() {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink does not report truncation, so a result that fills the 4096-byte buffer counts as
    // failure, the same as an error.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) {
        throw WinException("Couldn't find the program's folder");
    }
    buffer.resize(static_cast<std::size_t>(n));
    return SplitPath(buffer).folder;
}

SplitResult SplitPath(std::string_view path) {
    const auto slash = path.rfind('/');
    // Without a slash the folder is empty and the whole text is the name; "/setup" also gives an
    // empty folder, splitting at the leading slash.
    if (slash == std::string_view::npos) return {std::string(), std::string(path)};
    return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // Adds a slash only when needed: "a" and "b" give "a/b", "a/" keeps its single slash, and an
    // empty folder gives just the name.
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string content;
    char block[16384];
    while (true) {
        const std::size_t n = std::fread(block, 1, sizeof block, file.get());
        content.append(block, n);
        // A short read means end of file or an error; ferror below tells the two apart.
        if (n < sizeof block) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return content;
}

}  // namespace kavrik::setupsupport
