#include "setup/install_record.h"

#include "setup/text_file.h"

namespace kavrik::setup {

namespace {
constexpr std::array<const char*, 7> kSectionNames{"SHAREDFILES", "STDFILES", "APPFILES", "APPFOLDERS",
                                                   "APPDIR",      "REGENTRY", "REGDLLS"};

// The separator is left out only when the folder already ends with one; an empty folder gives
// "/setup.log".
std::string RecordPath(std::string_view appDir) {
    std::string path(appDir);
    if (path.empty() || path.back() != '/') path += '/';
    return path + InstallRecord::kFileName;
}
}  // namespace

InstallRecord::InstallRecord(std::string_view appDir, bool enabled, std::string_view productName, const IniText& languageFile)
    : path_(RecordPath(appDir)), enabled_(enabled) {
    common_.push_back("Application_Name=" + std::string(productName));
    const auto texts = languageFile.Records("UNINSTALL_DIALOG");
    for (std::size_t i = 0; i < kUninstallTextCount; ++i) {
        common_.emplace_back(i < texts.size() ? texts[i] : std::string_view());
    }
    Add(EntryKind::File, path_);
}

void InstallRecord::Add(EntryKind kind, std::string_view text) { Add(kind, text, category_); }

void InstallRecord::Add(EntryKind kind, std::string_view text, InstallCategory category) {
    if (!enabled_) return;
    Section section = kRegEntry;
    switch (kind) {
        case EntryKind::File:
            section = category == InstallCategory::Application ? kAppFiles
                      : category == InstallCategory::System    ? kStdFiles
                                                               : kSharedFiles;
            break;
        case EntryKind::Folder: section = category == InstallCategory::Application ? kAppDir : kAppFolders; break;
        case EntryKind::RegisteredDll: section = kRegDlls; break;
        case EntryKind::RegistryKey: section = kRegEntry; break;
    }
    List& list = lists_[section];
    if (list.seen.find(text) != list.seen.end()) return;
    list.seen.emplace(text);
    list.entries.emplace_back(text);
}

std::string InstallRecord::Text() const {
    std::string out = "[COMMON]\r\n";
    for (const auto& line : common_) out += line + "\r\n";
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        out += std::string("[") + kSectionNames[s] + "]\r\n";
        const auto& entries = lists_[s].entries;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) out += *it + "\r\n";
    }
    return out;
}

void InstallRecord::Write() const {
    if (!enabled_) return;
    WriteTextFile(path_, Text());
}

}  // namespace kavrik::setup
