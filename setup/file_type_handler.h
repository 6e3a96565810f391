// File types of FILE_TYPES: extension, type name, description, open command, icon file, icon
// index (fields past the last repeat the last one).
//
// An extension that has a key already is left as it is. Otherwise the keys below HKCR are made
// and recorded one by one: the extension (default value: the type name), the type (its
// description), type\shell\open\command (the command) and, with an icon file, type\DefaultIcon
// ("file" or "file,index"); a key that cannot be made ends the record there. The default
// values are texts stored without a terminating zero. Nothing here is reported as an error.
#pragma once

#include <string_view>

#include "platform/registry.h"
#include "setup/install_record.h"
#include "setup/record_handler.h"

namespace kavrik::setup {

class FileTypeHandler final : public RecordHandler {
public:
    FileTypeHandler(platform::Registry& registry, InstallRecord& record) : registry_(registry), record_(record) {}
    void Apply(std::string_view record) override;

private:
    bool MakeKey(const std::string& path, std::string_view defaultValue);

    platform::Registry& registry_;
    InstallRecord& record_;
};

}  // namespace kavrik::setup
