/*
 * Maps each language-file section name to the pairs of key and variable that its page reads from
 * it. Thirteen constant tables, one per section, are gathered in kSections. LanguageSectionFor
 * walks that array in order and returns the entry whose name equals the one asked for, compared
 * exactly, so case matters. Callers loop over the returned span and copy each key's text into its
 * variable. An unknown name gives an empty section with no keys, so such a loop simply does
 * nothing.
 */
#include "setup/language_texts.h"

#include <array>

namespace kavrik::setup {

namespace {

// Each pair links a control key of the section to the variable it fills. Variable names carry the
// page as a prefix, so pages that share a key such as Next or Cancel fill different variables.
constexpr TextKey kLanguage[] = {
    {"Dialog_Title", "LanguageTitle"}, {"Static1", "LanguageText1"}, {"Next", "LanguageNext"}, {"Cancel", "LanguageCancel"}};
constexpr TextKey kWelcome[] = {{"Dialog_Title", "WelcomeTitle"}, {"Static1", "WelcomeText1"}, {"Static2", "WelcomeText2"},
                                {"Static3", "WelcomeText3"},      {"Static4", "WelcomeText4"}, {"Back", "WelcomeBack"},
                                {"Next", "WelcomeNext"},          {"Cancel", "WelcomeCancel"}};
constexpr TextKey kLicense[] = {{"Dialog_Title", "LicenseTitle"}, {"Static1", "LicenseText1"}, {"Static2", "LicenseText2"},
                                {"Back", "LicenseBack"},          {"Yes", "LicenseYes"},       {"No", "LicenseNo"}};
constexpr TextKey kReadme[] = {{"Dialog_Title", "ReadmeTitle"},
                               {"Static1", "ReadmeText1"},
                               {"Back", "ReadmeBack"},
                               {"Next", "ReadmeNext"},
                               {"Cancel", "ReadmeCancel"}};
constexpr TextKey kUserInfo[] = {{"Dialog_Title", "UserInfoTitle"}, {"Static1", "UserInfoText1"}, {"Static2", "UserInfoText2"},
                                 {"Static3", "UserInfoText3"},      {"Static4", "UserInfoText4"}, {"Back", "UserInfoBack"},
                                 {"Next", "UserInfoNext"},          {"Cancel", "UserInfoCancel"}};
// There is no Static6 entry, so that key is never read for this page; the list goes from Static5
// to Static7.
constexpr TextKey kTargetDir[] = {
    {"Dialog_Title", "TargetDirTitle"}, {"Static1", "TargetDirText1"}, {"Static2", "TargetDirText2"},
    {"Static3", "TargetDirText3"},      {"Static4", "TargetDirText4"}, {"Static5", "TargetDirText5"},
    {"Static7", "TargetDirText7"},      {"Browse", "TargetDirBrowse"}, {"Back", "TargetDirBack"},
    {"Next", "TargetDirNext"},          {"Cancel", "TargetDirCancel"}};
constexpr TextKey kChooseDir[] = {{"Dialog_Title", "ChooseDirTitle"}, {"Static1", "ChooseDirText1"}};
constexpr TextKey kProgramGroup[] = {{"Dialog_Title", "ProgmanTitle"}, {"Static1", "ProgmanText1"}, {"Static2", "ProgmanText2"},
                                     {"Static3", "ProgmanText3"},      {"Back", "ProgmanBack"},     {"Next", "ProgmanNext"},
                                     {"Cancel", "ProgmanCancel"}};
// Static and String keys fill separate variable families (StartSText, StartEText), so Static1 and
// String1 do not overwrite each other.
constexpr TextKey kStart[] = {{"Dialog_Title", "StartTitle"}, {"Static1", "StartSText1"}, {"Static2", "StartSText2"},
                              {"String1", "StartEText1"},     {"String2", "StartEText2"}, {"Back", "StartBack"},
                              {"Next", "StartNext"},          {"Cancel", "StartCancel"}};
constexpr TextKey kProcess[] = {{"Dialog_Title", "ProcessTitle"}, {"Cancel", "ProcessCancel"}};
constexpr TextKey kFinish[] = {{"Dialog_Title", "FinishTitle"},
                               {"Static1", "FinishText1"},
                               {"Static2", "FinishText2"},
                               {"Back", "FinishBack"},
                               {"Finish", "FinishFinish"}};
constexpr TextKey kExitSetup[] = {{"Dialog_Title", "ExitSetupTitle"}, {"Static1", "ExitSetupText1"},
                                  {"Static2", "ExitSetupText2"},      {"Static3", "ExitSetupText3"},
                                  {"Resume", "ExitResume"},           {"Exit", "ExitExit"}};
constexpr TextKey kReinstall[] = {{"Dialog_Title", "ReinstallDialogTitle"},
                                  {"Static1", "ReinstallDialogText"},
                                  {"Yes", "ReinstallDialogYes"},
                                  {"No", "ReinstallDialogNo"},
                                  {"Cancel", "ReinstallDialogCancel"},
                                  {"Error1", "ReinstallDialogError1"}};

// The template size of 13 must match the number of initialisers, one per table above. A name
// listed twice would never be reached, because the lookup returns the first match.
const std::array<LanguageSection, 13> kSections{{
    {"LANGUAGE_DIALOG", kLanguage},
    {"WELCOME_DIALOG", kWelcome},
    {"LICENSE_DIALOG", kLicense},
    {"README_DIALOG", kReadme},
    {"USER_INFO_DIALOG", kUserInfo},
    {"TARGET_DIRECTORY_DIALOG", kTargetDir},
    {"CHOOSE_DIRECTORY_DIALOG", kChooseDir},
    {"PROGRAM_GROUP_DIALOG", kProgramGroup},
    {"START_DIALOG", kStart},
    {"PROCESS_DIALOG", kProcess},
    {"FINISH_DIALOG", kFinish},
    {"EXIT_SETUP_DIALOG", kExitSetup},
    {"REINSTALL_DIALOG", kReinstall},
}};

}  // namespace

// A linear search is enough for thirteen entries, and it needs no ordering of the array.
const LanguageSection& LanguageSectionFor(std::string_view section) {
    for (const auto& s : kSections) {
        if (s.section == section) return s;
    }
    // The function-local static has an empty name and an empty span. It is built once, even with
    // concurrent callers, and lets an unknown name still return a reference.
    static const LanguageSection kNone{};
    return kNone;
}

}  // namespace kavrik::setup
