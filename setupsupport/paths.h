// Small file and path helpers. Paths use "/" as their separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavrik::setupsupport {

// The folder of the running program, without a trailing "/".
std::string ModuleFolder();

struct SplitResult {
    std::string folder;  // before the last "/"; empty when there is none
    std::string name;    // after it; the whole path when there is none
};
SplitResult SplitPath(std::string_view path);

// The path's attributes can be read.
bool FileExists(const std::string& path);

// folder + "/" + name; the "/" is left out when the folder is empty or already ends with one.
std::string JoinPath(std::string_view folder, std::string_view name);

// The whole content of a file, or nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace kavrik::setupsupport
