// The problems met by the copying job, written as "error.log" in the installation folder.
//
// The path is always appDir + "/error.log", so a folder given with a trailing "/" gives a
// doubled one. Each message is one line ending with CR LF, in the order of addition.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "setup/install_record.h"

namespace kavrik::setup {

class ErrorList {
public:
    explicit ErrorList(std::string_view appDir) : path_(std::string(appDir) + "/error.log") {}

    void Add(std::string_view text) { lines_.emplace_back(text); }

    // When it holds any line: writes the file, empties the list, and enters the file in the
    // record as an application file. Throws FileException(path, 5) when the file cannot be
    // written; the record is then left alone. With a disabled record (a trial run) the list is
    // only emptied.
    void WriteIfAny(InstallRecord& record);

    const std::string& path() const { return path_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string path_;
    std::vector<std::string> lines_;
};

}  // namespace kavrik::setup
