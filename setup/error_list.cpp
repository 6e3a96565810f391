#include "setup/error_list.h"

#include "setup/text_file.h"

namespace kavrik::setup {

void ErrorList::WriteIfAny(InstallRecord& record) {
    if (lines_.empty()) return;
    if (!record.enabled()) {
        // A trial run changes nothing on the machine.
        lines_.clear();
        return;
    }
    std::string bytes;
    for (const auto& line : lines_) bytes += line + "\r\n";
    WriteTextFile(path_, bytes);
    lines_.clear();
    record.SetCategory(InstallCategory::Application);
    record.Add(EntryKind::File, path_);
}

}  // namespace kavrik::setup
