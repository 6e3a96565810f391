// The main window's rules, apart from its widgets: which flag each option box sets, how the
// spin control moves the waterfall's gain, the exit question, where the manual is found.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "protocol/display_options.h"

namespace kavrik::window {

inline constexpr const char* kProgramName = "KAVRIK";
inline constexpr const char* kExitQuestion = "Really Exit ?";
inline constexpr const char* kAboutCommand = "&About KAVRIK...";
inline constexpr const char* kManualName = "KAVRIK Manual.htm";
inline constexpr float kStartGain = 4.0f;

// The flag behind one of the ten option boxes of the display options; null for any other id.
std::atomic<bool>* OptionFlag(protocol::DisplayOptions& options, int controlId);

// The gain after the spin control reported a change of `delta` (its upper arrow reports -1):
// gain - delta, 1 when that is not above 0, at most 100.
float GainAfterSpin(float gain, int delta);

// Where "KAVRIK Manual.htm" may be, in the order looked at: the current folder, the program's
// folder (a release installation), the share folder of the installation the program is in
// (PROGRAM/../share/kavrik, as the Debian package lays it out) and the one it was built for, and the source tree it was built from.
std::vector<std::filesystem::path> ManualFolders(const std::filesystem::path& currentFolder,
                                                 const std::filesystem::path& programFolder);

// The manual in the first of `folders` that has it; empty when none does.
std::filesystem::path ManualPath(const std::vector<std::filesystem::path>& folders);

}  // namespace kavrik::window
