// Fuzz target: the description reader over any bytes, with any section and key names.
// Input: [section NUL key NUL] file bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "setup/ini_text.h"
#include "setup/variable_table.h"

// Two NULs in the input split off a section and a key; otherwise the reads use SETUP_INFO and
// DefaultInstallationPath, and all bytes after any single NUL are the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = kavrik::fuzz::SplitInput(data, size, 2);
    const kavrik::setup::IniText ini{std::string(parts.back())};
    std::string section = "SETUP_INFO";
    std::string key = "DefaultInstallationPath";
    if (parts.size() == 3) {
        section = parts[0];
        key = parts[1];
    }
    kavrik::setup::VariableTable variables;
    // Each value is stored under the key's own name before expansion, so a value that names its
    // key refers to itself.
    for (const std::string& s : {section, std::string("UNINSTALL_DIALOG"), std::string("")}) {
        const std::string value = ini.GetString(s, key, "default");
        variables.Set(key, value);
        (void)kavrik::setup::ExpandVariables(value, variables);
        (void)kavrik::setup::ExpandVariablesChecked(value, variables);
        (void)ini.GetBool(s, key, true);
        const std::size_t count = ini.CountRecords(s);
        // The loop also asks for the index just past the last record (capped at 64): with count 2,
        // indices 0 and 1 must give records and index 2 must give none.
        for (std::size_t i = 0; i <= count && i < 64; ++i) {
            const auto record = ini.GetRecord(s, i);
            if ((i < count) != record.has_value()) __builtin_trap();
        }
    }
    return 0;
}
