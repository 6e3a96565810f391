/*
 * Builds the uninstaller's record in memory and renders it as text. Each Add files an entry into
 * one of seven lists by its kind and category, keeping each text once. Text writes the COMMON
 * lines, then every section with its entries reversed so the newest comes first. KeepFoldersOf
 * reads an earlier record's text back through SectionLines, which accepts only a text holding
 * every section header, and re-enters the folders still present before this run adds anything.
 * Write puts Text on disk unless the record is disabled.
 */
#include "setup/install_record.h"

#include <sys/stat.h>

#include "setup/text_file.h"

namespace kavrik::setup {

namespace {
// The order must match the Section enum, since Text and Entries index these names by its values.
constexpr std::array<const char*, 7> kSectionNames{"SHAREDFILES", "STDFILES", "APPFILES", "APPFOLDERS",
                                                   "APPDIR",      "REGENTRY", "REGDLLS"};

// The separator is left out only when the folder already ends with one; an empty folder gives
// "/setup.log".
std::string RecordPath(std::string_view appDir) {
    std::string path(appDir);
    if (path.empty() || path.back() != '/') path += '/';
    return path + InstallRecord::kFileName;
}
// The lines of section `name` of a record's text; nothing when the text is no complete record
// (cut short, or not a record at all).
std::vector<std::string_view> SectionLines(std::string_view text, std::string_view name) {
    // These checks make sure that the header search below finds any of these section names, and
    // that each line read in the loop finds its CR LF, since the text ends with one.
    if (!text.starts_with("[COMMON]\r\n") || !text.ends_with("\r\n")) return {};
    for (const char* section : kSectionNames) {
        if (text.find("\r\n[" + std::string(section) + "]\r\n") == std::string_view::npos) return {};
    }
    const std::string header = "\r\n[" + std::string(name) + "]\r\n";
    std::size_t at = text.find(header) + header.size();
    std::vector<std::string_view> lines;
    // A line starting with "[" is the next header. For "…[APPDIR]\r\n/a\r\n/b\r\n[REGENTRY]…" the
    // lines are "/a" and "/b".
    while (at < text.size() && text[at] != '[') {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool IsRealFolder(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a folder does not count as a folder.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void InstallRecord::KeepFoldersOf(std::string_view earlierRecord) {
    // Earlier APPFOLDERS entries are entered as System. Add files every folder that is not
    // Application under APPFOLDERS, so they return to the section they came from.
    const std::pair<const char*, InstallCategory> sections[] = {{"APPFOLDERS", InstallCategory::System},
                                                                {"APPDIR", InstallCategory::Application}};
    for (const auto& [name, category] : sections) {
        const auto lines = SectionLines(earlierRecord, name);
        // Most recent first in the file: entered oldest first, as they were made.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            const std::string folder(*it);
            // Only absolute paths are entered. Because Add drops repeats, a folder this run enters
            // again later keeps the older position given here.
            if (!folder.empty() && folder.front() == '/' && IsRealFolder(folder)) Add(EntryKind::Folder, folder, category);
        }
    }
}

InstallRecord::InstallRecord(std::string_view appDir, bool enabled, std::string_view productName, const IniText& languageFile)
    : path_(RecordPath(appDir)), enabled_(enabled) {
    common_.push_back("Application_Name=" + std::string(productName));
    const auto texts = languageFile.Records("UNINSTALL_DIALOG");
    // Exactly kUninstallTextCount lines follow the product name, so COMMON always holds 14 lines;
    // extra dialog records are ignored.
    for (std::size_t i = 0; i < kUninstallTextCount; ++i) {
        common_.emplace_back(i < texts.size() ? texts[i] : std::string_view());
    }
    // When the record is enabled, setup.log is entered under the default Application category. It
    // becomes the oldest APPFILES entry and is written last in that section.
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
    // seen uses a transparent comparison, so the lookup takes the string_view without building a
    // string. A repeated text keeps its first position.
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
        // Entries are stored oldest first and written newest first.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) out += *it + "\r\n";
    }
    return out;
}

std::vector<std::string> InstallRecord::Entries(std::string_view section) const {
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        if (section != kSectionNames[s]) continue;
        const auto& entries = lists_[s].entries;
        return {entries.rbegin(), entries.rend()};
    }
    return {};
}

void InstallRecord::Write() const {
    // A disabled record writes nothing and throws nothing.
    if (!enabled_) return;
    WriteTextFile(path_, Text());
}

}  // namespace kavrik::setup
