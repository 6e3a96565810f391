// Shortcuts of SHORTCUTS, written as desktop entries "<path>.desktop".
//
// Record (fields past the last are empty): type, path without extension, target (or URL),
// arguments, icon file, icon index, show command, working folder. Type by its first character:
// "s" a program to start (Type=Application), "i" or "w" an address (Type=Link). The path and
// the target have their variables expanded once more. The icon index and the show command have
// no counterpart in a desktop entry and are not written.
//
// The shortcut's folder is made level by level when missing, each folder made recorded under
// the current category; the shortcut file is always recorded as an application file.
// Problems go to the error list with the texts below.
#pragma once

#include <string>
#include <string_view>

#include "setup/error_list.h"
#include "setup/install_record.h"
#include "setup/record_handler.h"
#include "setup/variable_table.h"

namespace kavrik::setup {

class ShortcutHandler final : public RecordHandler {
public:
    // Shows "Create shortcuts" while it lives.
    ShortcutHandler(const VariableTable& variables, InstallRecord& record, ErrorList& errors, Progress& progress);
    ~ShortcutHandler() override;
    ShortcutHandler(const ShortcutHandler&) = delete;
    ShortcutHandler& operator=(const ShortcutHandler&) = delete;

    void Apply(std::string_view record) override;

    static constexpr const char* kExtension = ".desktop";

private:
    bool MakeFolder(const std::string& folder);
    void Save(const std::string& fileName, const std::string& text);

    const VariableTable& variables_;
    InstallRecord& record_;
    ErrorList& errors_;
    Progress& progress_;
};

}  // namespace kavrik::setup
