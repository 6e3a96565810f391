// The installation record: everything the copying job created, written at the end of setup as
// "setup.log" in the installation folder, for the uninstaller.
//
// File format (every line ends with CR LF, bytes written as they are):
//   [COMMON]                 "Application_Name=<product>", then records 0..12 of the language
//                            file's [UNINSTALL_DIALOG] section (an empty line for each missing)
//   [SHAREDFILES] [STDFILES] [APPFILES] [APPFOLDERS] [APPDIR] [REGENTRY] [REGDLLS]
//                            each with its entries, most recent first
// COMMON keeps every line in order; the other sections drop a text they already hold.
//
// Filled by the copying job's thread, written on the main thread after the job ended (a failed
// job writes it at its own end as well, so that what it made stays removable).
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "setup/ini_text.h"

namespace kavrik::setup {

enum class InstallCategory { Application = 0, System = 1, Shared = 2 };
enum class EntryKind { File, Folder, RegisteredDll, RegistryKey };

class InstallRecord {
public:
    static constexpr std::size_t kUninstallTextCount = 13;
    static constexpr const char* kFileName = "setup.log";

    // path = appDir + "/" (unless it already ends with one) + "setup.log". A disabled record (imitation
    // mode) ignores every addition and never writes. The record's own path is its first file.
    InstallRecord(std::string_view appDir, bool enabled, std::string_view productName, const IniText& languageFile);

    void SetCategory(InstallCategory category) { category_ = category; }
    InstallCategory category() const { return category_; }
    void Add(EntryKind kind, std::string_view text);
    // Enters the text as of the given category, whatever the current one (shortcut files are
    // always application files).
    void Add(EntryKind kind, std::string_view text, InstallCategory category);

    // A reinstallation into the folder of an earlier one: the folders the earlier record lists
    // under APPDIR and APPFOLDERS, where they are still folders (not symbolic links), are
    // entered as made before anything of this run, so that removal still finds them. Text that
    // is no complete record is passed over.
    void KeepFoldersOf(std::string_view earlierRecord);

    // Writes setup.log (nothing when disabled). Throws FileException(path, 5) when the file
    // cannot be written completely.
    void Write() const;
    // The file's bytes as Write() puts them.
    std::string Text() const;

    // The entries of one section by its name in the file ("APPFILES", "APPDIR", ...), most
    // recent first; empty for an unknown name.
    std::vector<std::string> Entries(std::string_view section) const;

    const std::string& path() const { return path_; }
    bool enabled() const { return enabled_; }

private:
    enum Section { kSharedFiles, kStdFiles, kAppFiles, kAppFolders, kAppDir, kRegEntry, kRegDlls, kSectionCount };
    struct List {
        std::vector<std::string> entries;
        std::set<std::string, std::less<>> seen;
    };

    std::string path_;
    bool enabled_;
    InstallCategory category_ = InstallCategory::Application;
    std::vector<std::string> common_;
    std::array<List, kSectionCount> lists_;
};

}  // namespace kavrik::setup
