// The main window's rules, apart from its widgets: which flag each option box sets, how the
// spin control moves the waterfall's gain, the exit question, where the manual is found.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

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

// "KAVRIK Manual.htm" in the current folder when it is there, else the installed copy in
// `installedDocs`; empty when neither exists.
std::filesystem::path ManualPath(const std::filesystem::path& currentFolder, const std::filesystem::path& installedDocs);

// The folder the installed manual is in: PROGRAM/../share/kavrik, where the Debian package and
// an installation under any prefix put it, when it holds the manual; else `builtIn`, the data
// folder of the prefix the build was configured for.
std::filesystem::path InstalledDocs(const std::filesystem::path& programFolder, const std::filesystem::path& builtIn);

}  // namespace kavrik::window
