// The rules of the wizard pages that need no window: the language list, the folder a browse
// gives, the program-folder list, the start summary and the disk-space figures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavrik::setup::wizard {

// The items of SetupLanguages in their order: the texts between commas. A trailing comma adds
// no empty item, but an empty text gives one empty item.
std::vector<std::string> SplitLanguages(std::string_view languages);

// Index of the first item that begins with `prefix` (ASCII letters in any case), or -1.
int FirstWithPrefix(const std::vector<std::string>& items, std::string_view prefix);

// The installation folder for a folder chosen with Browse: the folder, a "/" unless it already
// ends with one, and the default directory name ("/tmp/Tools" + "Demo" gives "/tmp/Tools/Demo").
std::string BrowsedFolder(std::string_view chosen, std::string_view directoryName);

// The names of the folders directly inside `folder` (following links), without those beginning
// with ".", sorted without regard to case; empty when the folder cannot be read.
std::vector<std::string> ProgramFolders(const std::string& folder);

// The Start Copying page's summary of the choices.
std::string StartSummary(std::string_view text1, std::string_view appDir, std::string_view text2, std::string_view programGroup);

// A disk-space figure in kilobytes as the destination page shows it: "1234 KB".
std::string KilobyteText(std::uint32_t kilobytes);

}  // namespace kavrik::setup::wizard
