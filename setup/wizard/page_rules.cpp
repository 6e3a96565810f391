/*
 * Helpers for the wizard pages that need no window: splitting the language list, finding a default
 * entry by prefix, building a browsed path, listing menu folders, and composing the summary and
 * size texts. They touch no widget, so a test can call them directly.
 */
#include "setup/wizard/page_rules.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

namespace kavrik::setup::wizard {

std::vector<std::string> SplitLanguages(std::string_view languages) {
    std::vector<std::string> items;
    std::size_t from = 0;
    for (;;) {
        const auto comma = languages.find(',', from);
        if (comma == std::string_view::npos) {
            // Example: "en,de," ends with from == 6 == size, so no empty item is added; "" has
            // from 0 and gives one empty item; "en" gives just "en".
            if (from < languages.size() || from == 0) items.emplace_back(languages.substr(from));
            return items;
        }
        // Empty texts between two commas ("en,,de") are kept as items.
        items.emplace_back(languages.substr(from, comma - from));
        from = comma + 1;
    }
}

int FirstWithPrefix(const std::vector<std::string>& items, std::string_view prefix) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The length check keeps strncasecmp from reading past a shorter item; for example
        // "Deutsch" matches the prefix "de".
        if (items[i].size() >= prefix.size() && strncasecmp(items[i].data(), std::string(prefix).c_str(), prefix.size()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string BrowsedFolder(std::string_view chosen, std::string_view directoryName) {
    std::string path(chosen);
    // Example: "/tmp/" + "Demo" gives "/tmp/Demo" with no doubled slash.
    if (path.empty() || path.back() != '/') path += '/';
    path += directoryName;
    return path;
}

std::vector<std::string> ProgramFolders(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads never throw: a failure to open or to advance ends the listing with
    // the names gathered so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        // is_directory follows links, and an entry whose kind cannot be read is skipped.
        if (!it->is_directory(kindError)) continue;
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.') names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = strcasecmp(a.c_str(), b.c_str());
        // Names equal apart from case fall back to byte order, so "Apps" comes before "apps" and
        // the order is total.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::string StartSummary(std::string_view text1, std::string_view appDir, std::string_view text2, std::string_view programGroup) {
    std::string summary(text1);
    // CR LF line ends: text1, the folder indented by two spaces, a blank line, text2, then the
    // group indented the same way.
    summary += "\r\n  ";
    summary += appDir;
    summary += "\r\n\r\n";
    summary += text2;
    summary += "\r\n  ";
    summary += programGroup;
    return summary;
}

// No grouping or rounding: 1234 gives "1234 KB".
std::string KilobyteText(std::uint32_t kilobytes) { return std::to_string(kilobytes) + " KB"; }

}  // namespace kavrik::setup::wizard
