// Registry records of REGISTRY_ENTRIES, the uninstall registration and the product record.
//
// Record: "key",root,path  or  "value",root,path,name,type,data. Roots "HKCR", "HKCU", "HKLM",
// "HKU" (exact case). Type by its first letter in either case: s text (stored with its
// terminating zero), d number (hexadecimal), b bytes (hexadecimal tokens separated by blanks,
// tabs or line ends, each cut to 8 bits). A value with an empty name, type or data writes
// nothing; a value never creates its key. Fields past the last repeat the last one.
//
// Keys are recorded as "<root>,<path>": in CreatedKeysOnly mode when this handler created them,
// in EveryKey mode always. Values are never recorded. Problems go to the error list.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"
#include "setup/error_list.h"
#include "setup/install_record.h"
#include "setup/record_handler.h"
#include "setup/variable_table.h"

namespace kavrik::setup {

enum class KeyRecording { CreatedKeysOnly, EveryKey };

// The builder's key that holds one record per installed product version.
inline constexpr const char* kProductRecordKey = "SOFTWARE\\Torvel Software\\Packrim\\UserData\\";
inline constexpr const char* kInstallerVersion = "1.3.1";

// The three records that register the uninstaller, before their variables are expanded.
extern const char* const kUninstallRecords[3];

class RegistryHandler final : public RecordHandler {
public:
    RegistryHandler(platform::Registry& registry, InstallRecord& record, ErrorList& errors)
        : registry_(registry), record_(record), errors_(errors) {}

    void Apply(std::string_view record) override;
    void SetMode(KeyRecording mode) { mode_ = mode; }

    // HKLM kProductRecordKey + company, + "\" + product, + "\" + version, each created when
    // missing and recorded whatever happened; the last one gets the text values AppDir,
    // AppShortcutFolder, InstallSource and InstallerVersion (empty texts are left out).
    void WriteProductRecord(const VariableTable& variables);

private:
    void ApplyKey(platform::RegistryRoot root, std::string_view rootName, std::string_view path);
    bool SetValue(platform::RegistryRoot root, std::string_view path, std::string_view name, std::string_view type,
                  std::string_view data);

    platform::Registry& registry_;
    InstallRecord& record_;
    ErrorList& errors_;
    KeyRecording mode_ = KeyRecording::CreatedKeysOnly;
};

}  // namespace kavrik::setup
