/*
 * Builds the setup's variable table from the host's folders, the description file and the language
 * file in numbered steps, so later values can expand earlier ones, then decides which pages
 * appear. ReadPageKeysAndTexts reads page settings and language texts only for enabled dialogs.
 * SwitchLanguage loads a new language file and rereads the texts of the enabled pages except the
 * language page. CheckDescription refuses a description without a product name or an absolute
 * installation folder by throwing FileException. CreateRecord writes any previous install record
 * before replacing it.
 */
#include "setup/setup_description.h"

#include "setup/language_texts.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"

namespace kavrik::setup {

namespace {

struct KeyVariable {
    std::string_view key;
    std::string_view variable;
};

constexpr KeyVariable kGeneralInfo[] = {
    {"ProductName", "ProductName"},       {"CompanyName", "CompanyName"},
    {"ProductVersion", "ProductVersion"}, {"ProductDescription", "ProductDescription"},
    {"ProductURL", "ProductURL"},         {"CopyrightNotice", "Copyright"},
};

constexpr KeyVariable kSystemRequirements[] = {
    {"AnyWindows", "SysReqAnyWindows"}, {"Windows95", "SysReqWindows95"},
    {"Windows98", "SysReqWindows98"},   {"WindowsME", "SysReqWindowsME"},
    {"WindowsNT4", "SysReqWindowsNT4"}, {"Windows2000", "SysReqWindows2000"},
    {"WindowsXP", "SysReqWindowsXP"},   {"AbortInstallation", "SysReqAbortInstallation"},
};

// Each key fills "Dlg" plus the key, for example WelcomeDialog fills DlgWelcomeDialog, which
// kPageDialogs and ReadPageKeysAndTexts then test.
constexpr std::string_view kDialogKeys[] = {
    "SplashWindow",   "SetupWindow",           "LanguageDialog",     "WelcomeDialog", "LicenseDialog", "ReadmeDialog",
    "UserInfoDialog", "TargetDirectoryDialog", "ProgramGroupDialog", "StartDialog",   "FinishDialog",
};

// Each key fills "SW" plus the key, for example HeadingFont fills SWHeadingFont.
constexpr std::string_view kSetupWindowKeys[] = {
    "WindowTitle",    "GradientFill",    "ColorFrom",           "ColorTo",      "Heading",
    "HeadingFont",    "HeadingColor",    "HeadingAlignment",    "Heading3D",    "Subheading",
    "SubheadingFont", "SubheadingColor", "SubheadingAlignment", "Subheading3D", "Footer",
    "FooterFont",     "FooterColor",     "FooterAlignment",     "Footer3D",
};

// Pages 0 to 7 and 9 with the variable that enables each, and the language sections it reads.
struct PageDialog {
    int page;
    std::string_view variable;
    std::string_view sections[2];
};
// Page 5 is the only page that reads two sections: the directory chooser's texts come with the
// target-directory page.
constexpr PageDialog kPageDialogs[] = {
    {0, "DlgLanguageDialog", {"LANGUAGE_DIALOG", {}}},
    {1, "DlgWelcomeDialog", {"WELCOME_DIALOG", {}}},
    {2, "DlgLicenseDialog", {"LICENSE_DIALOG", {}}},
    {3, "DlgReadmeDialog", {"README_DIALOG", {}}},
    {4, "DlgUserInfoDialog", {"USER_INFO_DIALOG", {}}},
    {5, "DlgTargetDirectoryDialog", {"TARGET_DIRECTORY_DIALOG", "CHOOSE_DIRECTORY_DIALOG"}},
    {6, "DlgProgramGroupDialog", {"PROGRAM_GROUP_DIALOG", {}}},
    {7, "DlgStartDialog", {"START_DIALOG", {}}},
    {9, "DlgFinishDialog", {"FINISH_DIALOG", {}}},
};

// "/opt/prog" gives "prog". A path without a slash, such as "prog", gives an empty text, and so
// does a trailing slash such as "/opt/".
std::string AfterLastSlash(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

}  // namespace

void SetupDescription::ReadIfNotEmpty(const IniText& file, std::string_view section, std::string_view key,
                                      std::string_view variable) {
    // An empty value never overwrites. A missing key and a key set to nothing both leave the
    // variable as it was, so an earlier default survives.
    const std::string value = file.GetString(section, key, "");
    if (!value.empty()) variables.Set(variable, value);
}

void SetupDescription::ReadLanguageSection(std::string_view section) {
    // An unknown section gives an empty span, so nothing is read.
    for (const auto& [key, variable] : LanguageSectionFor(section).keys) {
        ReadIfNotEmpty(languageFile, section, key, variable);
    }
}

SetupDescription SetupDescription::Build(const SetupHost& host) {
    using setupsupport::FileException;
    SetupDescription d;
    VariableTable& v = d.variables;
    const auto& f = host.folders;
    // On a non-NT system the per-user folders stand in for the common ones below.
    const bool nt = host.os.IsNT();

    // 1, 2: the folders.
    v.Set("ProgramFiles", f.programFiles);
    v.Set("SetupDir", host.setupDir);
    v.Set("WinDir", f.winDir);
    v.Set("WinSysDir", f.winSysDir);
    v.Set("Desktop", f.desktop);
    v.Set("StartUp", f.startUp);
    v.Set("StartMenu", f.startMenu);
    v.Set("StartMenuPrograms", f.startMenuPrograms);
    // %OutputProgramGroup% is stored unexpanded, so the folder follows whatever group that
    // variable holds when the text is expanded.
    v.Set("AppSCFolder", f.startMenuPrograms + "/%OutputProgramGroup%");
    v.Set("CommonDesktop", nt ? f.commonDesktop : f.desktop);
    v.Set("CommonStartUp", nt ? f.commonStartUp : f.startUp);
    v.Set("CommonStartMenu", nt ? f.commonStartMenu : f.startMenu);
    const std::string commonPrograms = nt ? f.commonStartMenuPrograms : f.startMenuPrograms;
    v.Set("CommonStartMenuPrograms", commonPrograms);
    v.Set("CommonAppSCFolder", commonPrograms + "/%OutputProgramGroup%");

    // 3, 4: the description and its general keys.
    d.setupIni = IniText::Load(host.setupDir, kSetupIniName);
    const IniText& ini = d.setupIni;
    // Unlike the ReadIfNotEmpty steps below, these keys are always set, to an empty text when they
    // are missing.
    for (const auto& [key, variable] : kGeneralInfo) v.Set(variable, ini.GetString("GENERAL_INFO", key, ""));
    for (std::string_view key : {"EnableUninstaller", "AddRemoveProgramsDescription", "SetupType"}) {
        v.Set(key, ini.GetString("SETUP_INFO", key, ""));
    }
    // SetupType is read as a base-10 number, and only exactly 1 means a silent setup.
    d.silentSetup = v.GetNumber("SetupType", 10) == 1;

    // 5 to 7: the folders that depend on the description.
    v.Set("CommonFiles", f.commonFiles);
    // The path is expanded now, so it can refer to the folders set above, for example
    // "%ProgramFiles%/App". AppDir then starts equal to it, and DefaultDirectoryName becomes
    // "App".
    const std::string installPath = ExpandVariables(ini.GetString("SETUP_INFO", "DefaultInstallationPath", ""), v);
    v.Set("DefaultInstallationPath", installPath);
    v.Set("AppDir", installPath);
    v.Set("DefaultDirectoryName", AfterLastSlash(installPath));
    const std::string shortcutFolder = ExpandVariables(ini.GetString("SETUP_INFO", "DefaultShortcutFolderName", ""), v);
    v.Set("DefaultShortcutFolderName", shortcutFolder);
    v.Set("OutputProgramGroup", shortcutFolder);

    // 8: the language file, from the setup program's folder.
    d.ReadIfNotEmpty(ini, "SETUP_INFO", "DefaultSetupLanguage", "DefaultSetupLanguage");
    d.ReadIfNotEmpty(ini, "SETUP_INFO", "SetupLanguages", "SetupLanguages");
    const std::string language = v.Get("DefaultSetupLanguage", true);
    // A language "X" opens "X.dat" in the setup folder; with no language set, kDefaultLanguageFile
    // is used.
    const std::string languageFileName = language.empty() ? kDefaultLanguageFile : language + ".dat";
    // A name holding a zero byte would open a different, shorter file name.
    if (languageFileName.find('\0') != std::string::npos) {
        throw FileException(languageFileName, FileException::kCannotOpen);
    }
    d.languageFile = IniText::Load(host.setupDir, languageFileName);

    // 9: requirements and the dialogs.
    d.ReadIfNotEmpty(ini, "SETUP_INFO", "RequiredDiskSpace", "RequiredDiskSpace");
    // The menu entries of the product's programs: where menus file them, the window class that
    // ties the running program's windows to its entry.
    d.ReadIfNotEmpty(ini, "DESKTOP_ENTRY", "Categories", "DesktopCategories");
    d.ReadIfNotEmpty(ini, "DESKTOP_ENTRY", "StartupWMClass", "DesktopStartupWMClass");
    for (const auto& [key, variable] : kSystemRequirements) {
        d.ReadIfNotEmpty(ini, "SYSTEM_REQUIREMENTS", key, variable);
    }
    // The Dlg variables set here must exist before ReadPageKeysAndTexts and ComputePages, which
    // test them.
    for (std::string_view key : kDialogKeys) d.ReadIfNotEmpty(ini, "DIALOGS", key, "Dlg" + std::string(key));

    // 10, 11.
    d.ReadPageKeysAndTexts();
    d.ComputePages();
    return d;
}

void SetupDescription::ReadPageKeysAndTexts() {
    VariableTable& v = variables;
    const IniText& ini = setupIni;
    // The reinstall texts are always read, because the reinstall check happens before any page and
    // whether pages are enabled does not matter to it.
    ReadLanguageSection("REINSTALL_DIALOG");
    if (v.GetBool("DlgSplashWindow")) ReadIfNotEmpty(ini, "SPLASH_WINDOW", "Bitmap_Pathname", "SplWBitmap_Pathname");
    if (v.GetBool("DlgSetupWindow")) {
        for (std::string_view key : kSetupWindowKeys) ReadIfNotEmpty(ini, "SETUP_WINDOW", key, "SW" + std::string(key));
    }
    if (v.GetBool("DlgLicenseDialog")) ReadIfNotEmpty(ini, "LICENSE_DIALOG", "License_Pathname", "License_Pathname");
    if (v.GetBool("DlgReadmeDialog")) ReadIfNotEmpty(ini, "README_DIALOG", "Readme_Pathname", "Readme_Pathname");
    if (v.GetBool("DlgFinishDialog")) {
        // The checked state and the path of each box are read only when the box is shown;
        // otherwise they keep their defaults.
        finish.showReadmeBox = ini.GetBool("FINISH_DIALOG", "Show_ViewReadme_CheckBox", false);
        if (finish.showReadmeBox) {
            finish.readmeBoxChecked = ini.GetBool("FINISH_DIALOG", "Show_ViewReadme_Checked", false);
            ReadIfNotEmpty(ini, "FINISH_DIALOG", "Readme_Pathname", "FinalReadmePathname");
        }
        finish.showAppBox = ini.GetBool("FINISH_DIALOG", "Show_RunApplication_CheckBox", false);
        if (finish.showAppBox) {
            finish.appBoxChecked = ini.GetBool("FINISH_DIALOG", "Show_RunApplication_Checked", false);
            ReadIfNotEmpty(ini, "FINISH_DIALOG", "Application_Pathname", "Application_Pathname");
        }
    }

    // PROCESS_DIALOG texts are always read, but EXIT_SETUP_DIALOG texts only when at least one
    // page is enabled.
    bool anyPage = false;
    for (const auto& dialog : kPageDialogs) {
        if (!v.GetBool(dialog.variable)) continue;
        anyPage = true;
        for (std::string_view section : dialog.sections) {
            if (!section.empty()) ReadLanguageSection(section);
        }
    }
    // The check-box texts come from the language file, and only for the boxes that are shown.
    if (finish.showReadmeBox) ReadIfNotEmpty(languageFile, "FINISH_DIALOG", kFinishReadmeCheck.key, kFinishReadmeCheck.variable);
    if (finish.showAppBox) ReadIfNotEmpty(languageFile, "FINISH_DIALOG", kFinishAppCheck.key, kFinishAppCheck.variable);
    ReadLanguageSection("PROCESS_DIALOG");
    if (anyPage) ReadLanguageSection("EXIT_SETUP_DIALOG");
}

void SetupDescription::SwitchLanguage(const std::string& language) {
    using setupsupport::FileException;
    const std::string fileName = language + ".dat";
    if (fileName.find('\0') != std::string::npos) throw FileException(fileName, FileException::kCannotOpen);
    // The new file is loaded from the setup folder before DefaultSetupLanguage changes, so the
    // variable is updated only when the load returns.
    languageFile = IniText::Load(variables.Get("SetupDir"), fileName);
    variables.Set("DefaultSetupLanguage", language);
    for (const auto& dialog : kPageDialogs) {
        // Page 0 is skipped, so the language page keeps the texts it already has.
        if (dialog.page == 0 || !variables.GetBool(dialog.variable)) continue;
        for (std::string_view section : dialog.sections) {
            if (!section.empty()) ReadLanguageSection(section);
        }
    }
    // Unlike Build, both check-box texts are reread whenever the Finish page is enabled, whichever
    // boxes are shown.
    if (variables.GetBool("DlgFinishDialog")) {
        ReadIfNotEmpty(languageFile, "FINISH_DIALOG", kFinishReadmeCheck.key, kFinishReadmeCheck.variable);
        ReadIfNotEmpty(languageFile, "FINISH_DIALOG", kFinishAppCheck.key, kFinishAppCheck.variable);
    }
    ReadLanguageSection("PROCESS_DIALOG");
    // Here the exit texts are reread whether or not any page is enabled, and the reinstall texts
    // are not reread.
    ReadLanguageSection("EXIT_SETUP_DIALOG");
}

void SetupDescription::ComputePages() {
    // In a silent setup only kCopyingPage and page 11 are shown, and the run starts at
    // kCopyingPage.
    pages.fill(false);
    pages[kCopyingPage] = true;
    pages[11] = true;
    firstPage = kCopyingPage;
    if (silentSetup) return;
    for (const auto& dialog : kPageDialogs) pages[static_cast<std::size_t>(dialog.page)] = variables.GetBool(dialog.variable);
    // firstPage becomes the lowest enabled page below kCopyingPage. With Welcome (1) and Start (7)
    // enabled it is 1; with none enabled it stays kCopyingPage.
    for (int page = 0; page < kCopyingPage; ++page) {
        if (pages[static_cast<std::size_t>(page)]) {
            firstPage = page;
            break;
        }
    }
}

InstallRecord& SetupDescription::CreateRecord(bool enabled) {
    // The record being replaced is written first, so its entries reach disk before the new record
    // takes its place.
    if (record) record->Write();
    record =
        std::make_unique<InstallRecord>(variables.Get("AppDir", true), enabled, variables.Get("ProductName", true), languageFile);
    if (enabled) {
        // When the record is enabled and a file already exists at its path, that file's text goes
        // to KeepFoldersOf. Without a file nothing is carried over.
        if (const auto earlier = setupsupport::ReadWholeFile(record->path())) record->KeepFoldersOf(*earlier);
    }
    return *record;
}

void CheckDescription(const SetupDescription& description) {
    using setupsupport::FileException;
    // Every refusal is a FileException for the description file with kNone and a reason that names
    // the offending key.
    const auto refuse = [](const std::string& reason) {
        throw FileException(SetupDescription::kSetupIniName, FileException::kNone, reason);
    };
    const IniText& ini = description.setupIni;
    const std::string product = ini.GetString("GENERAL_INFO", "ProductName", "");
    if (product.empty()) refuse("No product name ([GENERAL_INFO] ProductName)");
    // The product name is expanded against the current variables, and any problem the checked
    // expansion reports is thrown with the key named.
    const Expansion productName = ExpandVariablesChecked(product, description.variables);
    if (!productName.ok()) refuse(productName.problem + " ([GENERAL_INFO] ProductName)");
    const std::string path = ini.GetString("SETUP_INFO", "DefaultInstallationPath", "");
    if (path.empty()) refuse("No installation folder ([SETUP_INFO] DefaultInstallationPath)");
    const Expansion folder = ExpandVariablesChecked(path, description.variables);
    if (!folder.ok()) refuse(folder.problem + " ([SETUP_INFO] DefaultInstallationPath)");
    // After expansion the folder must start with '/': "%ProgramFiles%/App" passes when
    // ProgramFiles is absolute, while "App" or an empty result is refused.
    if (folder.text.empty() || folder.text.front() != '/') {
        refuse("The installation folder is not an absolute path ([SETUP_INFO] DefaultInstallationPath)");
    }
}

void SetupDescription::WriteRecord() const {
    // Before CreateRecord has run there is no record, and nothing is written.
    if (record) record->Write();
}

}  // namespace kavrik::setup
