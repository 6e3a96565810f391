/*
 * Registers a file type under HKCR by making each key in turn and recording it, stopping at the
 * first key that cannot be made.
 */
#include "setup/file_type_handler.h"

#include <string>

#include "setup/record_fields.h"

namespace kavrik::setup {

using platform::RegistryRoot;

bool FileTypeHandler::MakeKey(const std::string& path, std::string_view defaultValue) {
    // Once CreateKey has not failed, the default value is set and the key is recorded, whether it
    // was new or already there.
    if (registry_.CreateKey(RegistryRoot::ClassesRoot, path) == platform::CreateKeyResult::Failed) return false;
    registry_.SetValue(RegistryRoot::ClassesRoot, path, "", platform::RegistryValue::Text(defaultValue, false));
    record_.Add(EntryKind::RegistryKey, "HKCR," + path);
    return true;
}

void FileTypeHandler::Apply(std::string_view recordText) {
    const auto fields = SplitFields(recordText);
    // RepeatLast makes a short record repeat its last field: a four-field record gets the command
    // again as both icon file and icon index.
    const auto field = [&](std::size_t i) { return std::string(Field(fields, i, PastLastField::RepeatLast)); };
    const std::string extension = field(0), typeName = field(1), description = field(2), command = field(3), iconFile = field(4),
                      iconIndex = field(5);

    // An existing extension key leaves the whole record untouched, so an association already
    // present is not overwritten.
    if (registry_.KeyExists(RegistryRoot::ClassesRoot, extension)) return;
    if (!MakeKey(extension, typeName)) return;
    if (!MakeKey(typeName, description)) return;
    if (!MakeKey(typeName + "\\shell\\open\\command", command)) return;
    if (iconFile.empty()) return;
    MakeKey(typeName + "\\DefaultIcon", iconIndex.empty() ? iconFile : iconFile + "," + iconIndex);
}

}  // namespace kavrik::setup
