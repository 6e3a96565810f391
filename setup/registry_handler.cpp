/*
 * Applies registry records by splitting each into fields, sending "key" records to ApplyKey and
 * "value" records to SetValue, and collecting every problem in the error list instead of stopping.
 * ApplyKey creates a missing key and adds it to the install record according to the recording
 * mode. WriteProductRecord switches that mode to EveryKey for three nested keys, restores it, then
 * writes four text values under the deepest key. kUninstallRecords holds the raw records for the
 * uninstall registration, whose variables are expanded before they reach Apply.
 */
#include "setup/registry_handler.h"

#include <cctype>

#include "setup/record_fields.h"

namespace kavrik::setup {

using platform::CreateKeyResult;
using platform::RegistryRoot;
using platform::RegistryValue;

namespace {

// The texts one after the other. (Chains of operator+ on temporaries trip a false -Wrestrict
// of GCC 12.)
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) out.append(part);
    return out;
}

}  // namespace

// The uninstall string wraps the program path in double quotes. The reinstall check strips the
// first and last character of this value to get the path back.
const char* const kUninstallRecords[3] = {
    "key,HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%ProductName%",
    "value,HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%ProductName%,DisplayName,S,"
    "%AddRemoveProgramsDescription%",
    "value,HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%ProductName%,UninstallString,S,"
    "\"%AppDir%/uninstall\"",
};

void RegistryHandler::ApplyKey(RegistryRoot root, std::string_view rootName, std::string_view path) {
    // Starting at Existed means a key that was already present is recorded only in EveryKey mode.
    CreateKeyResult result = CreateKeyResult::Existed;
    if (!registry_.KeyExists(root, path)) {
        result = registry_.CreateKey(root, path);
        // A failed create is reported and, in EveryKey mode, still recorded, because the check
        // below only tests the mode or Created.
        if (result == CreateKeyResult::Failed) errors_.Add(Concat({"Cannot create key:", path}));
    }
    if (mode_ == KeyRecording::EveryKey || result == CreateKeyResult::Created) {
        record_.Add(EntryKind::RegistryKey, Concat({rootName, ",", path}));
    }
}

bool RegistryHandler::SetValue(RegistryRoot root, std::string_view path, std::string_view name, std::string_view type,
                               std::string_view data) {
    // A value never creates its key. Returning false makes Apply report "Cannot create value".
    if (!registry_.KeyExists(root, path)) return false;
    // A value with an empty name, type or data counts as success, so nothing is written and no
    // error is added.
    if (name.empty() || type.empty() || data.empty()) return true;
    RegistryValue value;
    // Only the first letter decides the type: "String", "s" and "SZ" all write text, and "DWORD"
    // reads its data as hexadecimal, so "ff" gives 255.
    switch (std::tolower(static_cast<unsigned char>(type.front()))) {
        case 's': value = RegistryValue::Text(data, true); break;
        case 'd': value = RegistryValue::Dword(ReadUnsigned(data, 16)); break;
        case 'b': value = RegistryValue::Binary(ParseBinaryData(data)); break;
        default: return false;
    }
    return registry_.SetValue(root, path, name, value);
}

void RegistryHandler::Apply(std::string_view recordText) {
    const auto fields = SplitFields(recordText);
    // With RepeatLast, a short record such as "key,HKLM" gets the path "HKLM", because field 2
    // repeats field 1.
    const auto field = [&](std::size_t i) { return Field(fields, i, PastLastField::RepeatLast); };
    const std::string_view type = field(0);
    const std::string_view rootName = field(1);
    const auto root = platform::RootFromName(rootName);
    // The root is checked before the record type, so a record with both a bad root and a bad type
    // reports only the root.
    if (!root) {
        errors_.Add(Concat({"Invalid major key:", rootName}));
        return;
    }
    const std::string_view path = field(2);
    if (type == "key") {
        ApplyKey(*root, rootName, path);
    } else if (type == "value") {
        const std::string_view name = field(3), valueType = field(4), data = field(5);
        if (!SetValue(*root, path, name, valueType, data)) {
            errors_.Add(Concat({"Cannot create value:key='", path, "' value name='", name, "' value type='", valueType,
                                "' value='", data, "'"}));
        }
    } else {
        errors_.Add(Concat({"Invalid record type(need key or value):", type}));
    }
}

void RegistryHandler::WriteProductRecord(const VariableTable& variables) {
    // The caller's mode is saved and put back, so the forced EveryKey affects only the three
    // product keys.
    const KeyRecording saved = mode_;
    mode_ = KeyRecording::EveryKey;
    // kProductRecordKey ends in a backslash, so the company name follows it directly. A separator
    // is added only before the product and the version.
    std::string path = Concat({kProductRecordKey, variables.Get("CompanyName", true)});
    ApplyKey(RegistryRoot::LocalMachine, "HKLM", path);
    path += '\\';
    path += variables.Get("ProductName", true);
    ApplyKey(RegistryRoot::LocalMachine, "HKLM", path);
    path += '\\';
    path += variables.Get("ProductVersion", true);
    ApplyKey(RegistryRoot::LocalMachine, "HKLM", path);
    mode_ = saved;

    const std::pair<const char*, std::string> values[] = {
        {"AppDir", variables.Get("AppDir", true)},
        {"AppShortcutFolder", variables.Get("OutputProgramGroup", true)},
        {"InstallSource", variables.Get("SetupDir", true)},
        {"InstallerVersion", kInstallerVersion},
    };
    // The results are not checked here: an empty text writes nothing, and a value whose key is
    // missing is left out without an error entry.
    for (const auto& [name, text] : values) SetValue(RegistryRoot::LocalMachine, path, name, "s", text);
}

}  // namespace kavrik::setup
