// An installation to remove: a folder with a setup.log written from sections, and a registry
// store in memory with the standard keys.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/sqlite_registry.h"
#include "temp_folder.h"

namespace kavrik::testing {

// Texts of the record's [COMMON] section, as setup copies them from English.dat.
inline constexpr const char* kUninstallTexts =
    "1001=Kavrik Uninstall\r\n"
    "1101=Confirm File Deletion\r\n"
    "1102=Are you sure you want to completely remove '%1' and all of its components?\r\n"
    "1201=Remove Programs From Your Computer\r\n"
    "1202=Uninstaller will remove the software '%1' from your computer.\\rPlease wait.\r\n"
    "1203=Some elements could not be removed. Click Details for a list.\r\n"
    "1204=Uninstall successfully completed.\r\n"
    "1301=Remove Shared File?\r\n"
    "1302=The file %1 in %2 is no longer used by any program. Remove it?\r\n"
    "1400=Details\r\n"
    "1401=The following items could not be removed:\r\n"
    "1402=Folder not removed:\r\n"
    "1403=File not deleted:\r\n";

// Lists are written in the order given; an empty list still gives its section header with no
// lines.
struct RecordSections {
    std::string product = "Demo";
    std::vector<std::string> shared, system, appFiles, appFolders, appDir, registry, dlls;
};

// Builds [COMMON] with Application_Name first, then `common` as it is, then the seven sections in
// a fixed order, all lines ending in \r\n. For example, product "Demo" with appFiles {"/a"} gives
// "...[APPFILES]\r\n/a\r\n[APPFOLDERS]\r\n...". `common` must end in \r\n, or the [SHAREDFILES]
// header joins its last line.
inline std::string RecordFile(const RecordSections& s, const std::string& common = kUninstallTexts) {
    std::string text = "[COMMON]\r\nApplication_Name=" + s.product + "\r\n" + common;
    const std::pair<const char*, const std::vector<std::string>*> sections[] = {
        {"SHAREDFILES", &s.shared}, {"STDFILES", &s.system},   {"APPFILES", &s.appFiles}, {"APPFOLDERS", &s.appFolders},
        {"APPDIR", &s.appDir},      {"REGENTRY", &s.registry}, {"REGDLLS", &s.dlls}};
    for (const auto& [name, lines] : sections) {
        text += std::string("[") + name + "]\r\n";
        for (const auto& line : *lines) text += line + "\r\n";
    }
    return text;
}

// Members are initialised in declaration order, so `dir` must stay above `app`, which is built
// from its path.
struct Installation {
    TempFolder dir;
    std::string app = dir / "app";  // the application folder, without its trailing "/"
    // An in-memory store, so nothing a test writes outlives the Installation.
    std::unique_ptr<platform::SqliteRegistry> registry = platform::SqliteRegistry::OpenInMemory();

    Installation() { std::filesystem::create_directories(app); }
    std::string AppFolder() const { return app + "/"; }
    // Replaces any earlier app/setup.log, so the last call decides the record.
    void WriteRecord(const RecordSections& sections, const std::string& common = kUninstallTexts) const {
        dir.Write("app/setup.log", RecordFile(sections, common));
    }
    // Creates missing parent folders first, so paths such as "common/x.so" work outside `app`;
    // returns the full path to put into a record.
    std::string File(const std::string& relative, const std::string& bytes = "x") const {
        const std::string path = dir / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        dir.Write(relative, bytes);
        return path;
    }
    // The value name is the file's full path under the shared-library key in LocalMachine.
    void SetCount(const std::string& path, std::uint32_t count) const {
        registry->SetValue(platform::RegistryRoot::LocalMachine, platform::kSharedDllsKey, path,
                           platform::RegistryValue::Dword(count));
    }
    // Gives nullopt when the path has no value at all, which tests tell apart from a count of 0.
    std::optional<std::uint32_t> Count(const std::string& path) const {
        const auto value = registry->QueryValue(platform::RegistryRoot::LocalMachine, platform::kSharedDllsKey, path);
        return value ? value->AsDword() : std::nullopt;
    }
};

}  // namespace kavrik::testing
