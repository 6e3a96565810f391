// The command codes between the uninstaller's hidden main window, its boxes and the removal
// job. A box ends with one of them; the job reports each finished group with a SectionDone
// code and the end with RemovalDone.
#pragma once

namespace kavrik::uninstall {

enum Command : int {
    kConfirmRemoval = 1030,  // ask the user (posted to the main window at start)
    kStartRemoval = 1031,    // the user agreed: the progress box starts the job
    kEndUninstall = 1032,    // close the main window; the worker ends
    kSharedFilesDone = 1034,
    kSystemFilesDone = 1035,
    kApplicationFilesDone = 1036,
    kProgramFoldersDone = 1037,
    kApplicationFoldersDone = 1038,
    kRegistryKeysDone = 1039,
    kRemovalDone = 1040,
    kMenuExit = 32775,  // "E&xit" of the main window's menu: as kEndUninstall
};

inline constexpr int kFirstSectionDone = kSharedFilesDone;
inline constexpr int kSectionCount = 6;

// The shared-file box's buttons, which are also its results.
enum SharedFileAnswer : int { kAnswerYes = 1059, kAnswerNo = 1060, kAnswerYesToAll = 1061, kAnswerNoToAll = 1062 };

// The labels of the progress box's check lines, in the order of the SectionDone codes.
inline constexpr const char* kSectionLabels[kSectionCount] = {
    "Shared program files...", "Standard program files...", "Folder items...",
    "Program folders...",      "Program directories...",    "Program registry entries...",
};

}  // namespace kavrik::uninstall
