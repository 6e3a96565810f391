// Runs the kavrik program of the build (KAVRIK_PROGRAM) with the arguments, standard input from
// a file when one is named; returns its exit status (-1 when a signal ended it) and what it wrote.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kavrik::program {

inline int RunKavrik(const std::string& arguments, std::string& out, std::string& err, const std::string& stdinFile = {}) {
    const std::filesystem::path errFile = std::filesystem::temp_directory_path() / ("kavrik-err-" + std::to_string(::getpid()));
    std::string command = std::string(KAVRIK_PROGRAM) + " " + arguments + " 2>" + errFile.string();
    if (!stdinFile.empty()) command += " <" + stdinFile;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    out.clear();
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    std::ifstream e(errFile);
    err.assign(std::istreambuf_iterator<char>(e), {});
    std::filesystem::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kavrik::program
