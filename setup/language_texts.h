// Which language-file keys fill which variables, page by page.
#pragma once

#include <span>
#include <string_view>

namespace kavrik::setup {

struct TextKey {
    std::string_view key;       // key in the language file's section
    std::string_view variable;  // variable it fills
};

struct LanguageSection {
    std::string_view section;
    std::span<const TextKey> keys;
};

// The page texts of the language file, by section: LANGUAGE_DIALOG, WELCOME_DIALOG,
// LICENSE_DIALOG, README_DIALOG, USER_INFO_DIALOG, TARGET_DIRECTORY_DIALOG,
// CHOOSE_DIRECTORY_DIALOG, PROGRAM_GROUP_DIALOG, START_DIALOG, PROCESS_DIALOG, FINISH_DIALOG
// (without its two check-box texts), EXIT_SETUP_DIALOG, REINSTALL_DIALOG.
const LanguageSection& LanguageSectionFor(std::string_view section);

// The Finish page's check-box texts, read only when their box is shown.
inline constexpr TextKey kFinishReadmeCheck{"Check1", "FinishCheck1"};
inline constexpr TextKey kFinishAppCheck{"Check2", "FinishCheck2"};

}  // namespace kavrik::setup
