/*
 * Compares the running system with the table of supported systems and builds the wizard's messages
 * from numbered language strings.
 */
#include "setup/system_requirements.h"

#include <string_view>

namespace kavrik::setup {

namespace {

struct SupportedSystem {
    // A member function of OsVersion, called on the os that CheckSystemRequirements is given.
    bool (setupsupport::OsVersion::*runsOn)() const;
    std::string_view variable;
    std::string_view name;
};

constexpr SupportedSystem kSystems[] = {
    {&setupsupport::OsVersion::IsWin95, "SysReqWindows95", "Windows 95"},
    {&setupsupport::OsVersion::IsWin98, "SysReqWindows98", "Windows 98"},
    {&setupsupport::OsVersion::IsWinME, "SysReqWindowsME", "Windows ME"},
    {&setupsupport::OsVersion::IsNT4, "SysReqWindowsNT4", "Windows NT4"},
    {&setupsupport::OsVersion::IsWin2000, "SysReqWindows2000", "Windows 2000"},
    {&setupsupport::OsVersion::IsWinXP, "SysReqWindowsXP", "Windows XP"},
};

constexpr int kCaptionString = 1;
constexpr int kAbortString = 21;
constexpr int kWarningString = 22;

// Replaces only the first placeholder; a text without it is returned unchanged.
std::string ReplaceFirst(std::string text, std::string_view placeholder, std::string_view by) {
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), by);
    return text;
}

}  // namespace

std::string LanguageString(const IniText& languageFile, int number) {
    // A number missing from STRINGS gives an empty string.
    return languageFile.GetString("STRINGS", std::to_string(number), "");
}

std::vector<RequirementMessage> CheckSystemRequirements(const VariableTable& variables, const IniText& languageFile,
                                                        const setupsupport::OsVersion& os) {
    std::vector<RequirementMessage> messages;
    const bool abort = variables.GetBool("SysReqAbortInstallation");
    for (const auto& system : kSystems) {
        if (!(os.*system.runsOn)() || variables.GetBool(system.variable)) continue;
        const int text = abort ? kAbortString : kWarningString;
        messages.push_back({ReplaceFirst(LanguageString(languageFile, text), "%1", system.name),
                            LanguageString(languageFile, kCaptionString), abort});
        // With SysReqAbortInstallation, the loop stops at the first unsupported system, so exactly
        // one message is returned, and it aborts.
        if (abort) break;
    }
    return messages;
}

}  // namespace kavrik::setup
