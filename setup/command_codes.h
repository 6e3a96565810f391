// The command codes that drive setup: the main window receives them as messages (posted or
// sent), the page dialogs end with one, and the copying job and the readme watcher post one
// when they are done.
#pragma once

#include <array>
#include <optional>

namespace kavrik::setup {

enum Command : int {
    kResumeSetup = 1025,  // Exit Setup dialog: stay on the current page
    kSetupEnd = 1026,     // leave setup: restart question, then close
    kSetupStart = 1027,   // splash over: background window, system requirements, first page
    kPageNext = 1028,     // the next enabled page after the current one
    kPageBack = 1029,     // the previous enabled page before the current one
    kShowLanguagePage = 1030,
    kShowWelcomePage = 1031,
    kShowLicensePage = 1032,
    kShowDestinationPage = 1033,
    kShowProgramFolderPage = 1034,
    kShowStartCopyingPage = 1035,
    kShowProgressPage = 1036,
    kShowReadmePage = 1037,
    kShowUserInfoPage = 1038,
    kShowFinishPage = 1039,
    kAfterFinish = 1041,       // page 11: open the readme, run the application, end
    kAfterFinishOther = 1044,  // the same
    kInstallDone = 1048,       // the copying job has finished (to the progress page)
    kReadmeClosed = 1049,      // the readme opened after Finish was closed
};

// The Reinstall dialog's results.
enum ReinstallAnswer : int { kReinstallYes = 1045, kReinstallNo = 1046, kReinstallCancel = 1047 };

// Page number to the command that shows it: 0 Select Language, 1 Welcome, 2 Licence, 3 Readme,
// 4 User Information, 5 Destination, 6 Program Folder, 7 Start Copying, 8 progress (copying),
// 9 Finish, 11 after Finish. Page 10 is not used.
inline constexpr std::array<int, 12> kPageCommands = {
    kShowLanguagePage,      kShowWelcomePage,      kShowLicensePage,  kShowReadmePage, kShowUserInfoPage, kShowDestinationPage,
    kShowProgramFolderPage, kShowStartCopyingPage, kShowProgressPage, kShowFinishPage, kSetupEnd,         kAfterFinish,
};

// The command that shows `page`; SetupEnd for any number that is no page (no page left).
constexpr int PageCommand(int page) {
    if (page < 0 || page >= static_cast<int>(kPageCommands.size())) return kSetupEnd;
    return kPageCommands[static_cast<std::size_t>(page)];
}

// The dialog page (0 to 9) a command shows; nothing for any other command.
constexpr std::optional<int> DialogPageOf(int command) {
    for (int page = 0; page <= 9; ++page) {
        if (kPageCommands[static_cast<std::size_t>(page)] == command) return page;
    }
    return std::nullopt;
}

}  // namespace kavrik::setup
