// The check of the running system against the description's list of supported systems, made
// when the wizard starts (not in a silent installation, and not when SysReqAnyWindows is true).
//
// For each system in the order Windows 95, 98, ME, NT4, 2000, XP that the program runs on and
// whose variable (SysReqWindows95 ... SysReqWindowsXP) is false, the user is told: with
// SysReqAbortInstallation true, language string 21 as an error that ends setup, otherwise
// string 22 as a warning; the first "%1" of the string is replaced by the system's name and the
// caption is language string 1. Linux is none of these systems, so on Linux nothing is said.
#pragma once

#include <string>
#include <vector>

#include "setup/ini_text.h"
#include "setup/variable_table.h"
#include "setupsupport/os_version.h"

namespace kavrik::setup {

struct RequirementMessage {
    std::string text;
    std::string caption;
    bool abort = false;  // an error that ends setup (the last message), else a warning
};

// The messages to show, in order; empty when the running system is supported.
std::vector<RequirementMessage> CheckSystemRequirements(const VariableTable& variables, const IniText& languageFile,
                                                        const setupsupport::OsVersion& os);

// Numbered string `number` of the language file (section STRINGS), as written.
std::string LanguageString(const IniText& languageFile, int number);

}  // namespace kavrik::setup
