/*
 * Tests SetupDescription::Build, which reads Setup.ini and a language file from a temporary setup
 * folder, given fixed special folders and an OS version. The tests check the variables it derives
 * and expands, the wizard page flags and first page, the Finish page box flags, which language
 * file is chosen, the errors for missing files and the setup.log record. The record is written by
 * CreateRecord followed by WriteRecord. Each test writes its files into the fixture's folder
 * before calling Build.
 */
#include "setup/setup_description.h"

#include <gtest/gtest.h>

#include "setupsupport/file_exception.h"
#include "temp_folder.h"

namespace kavrik::setup {
namespace {

// Fixed folders, so expected paths are exact; the common set differs from the per-user set, which
// shows when one is used in place of the other.
platform::SpecialFolders Folders() {
    platform::SpecialFolders f;
    f.desktop = "/home/u/Desktop";
    f.startUp = "/home/u/.config/autostart";
    f.startMenu = f.startMenuPrograms = "/home/u/.local/share/applications";
    f.commonDesktop = "/common/Desktop";
    f.commonStartUp = "/common/autostart";
    f.commonStartMenu = f.commonStartMenuPrograms = "/common/applications";
    f.programFiles = "/home/u/.local/opt";
    f.commonFiles = "/home/u/.local/opt/common";
    f.winDir = "/home/u/.local";
    f.winSysDir = "/home/u/.local/lib";
    return f;
}

// Lines end in CR LF; the program tests show that a file with LF-only ends is refused.
constexpr const char* kSetupIni =
    "[GENERAL_INFO]\r\n"
    "ProductName=Demo\r\n"
    "CompanyName=Torvel\r\n"
    "ProductVersion=1.0\r\n"
    "[SETUP_INFO]\r\n"
    "EnableUninstaller=Y\r\n"
    "SetupType=0\r\n"
    "DefaultInstallationPath=%ProgramFiles%/%CompanyName%/%ProductName%\r\n"
    "DefaultShortcutFolderName=%ProductName% Tools\r\n"
    "[DIALOGS]\r\n"
    "WelcomeDialog=Y\r\n"
    "StartDialog=1\r\n"
    "FinishDialog=Y\r\n"
    "LicenseDialog=N\r\n"
    "[FINISH_DIALOG]\r\n"
    "Show_ViewReadme_CheckBox=yes\r\n"
    "Show_ViewReadme_Checked=1\r\n"
    "Readme_Pathname=%AppDir%/readme.txt\r\n"
    "Show_RunApplication_CheckBox=no\r\n";

// The licence title here is never read, because LicenseDialog=N switches that page off.
constexpr const char* kEnglish =
    "[WELCOME_DIALOG]\r\nDialog_Title=Welcome to %ProductName%\r\n"
    "[LICENSE_DIALOG]\r\nDialog_Title=Licence\r\n"
    "[PROCESS_DIALOG]\r\nDialog_Title=Copying\r\n"
    "[FINISH_DIALOG]\r\nCheck1=View readme\r\nCheck2=Run it\r\n"
    "[EXIT_SETUP_DIALOG]\r\nExit=Leave\r\n"
    "[REINSTALL_DIALOG]\r\nError1=Cannot remove\r\n";

class SetupDescriptionTest : public ::testing::Test {
protected:
    SetupHost Host() const {
        // Platform kPlatformLinux is not of the NT family, so the common folders resolve to the
        // per-user ones.
        return {dir.path(), Folders(), setupsupport::OsVersion(6, 1, 0, setupsupport::OsVersion::kPlatformLinux)};
    }
    testing::TempFolder dir;
};

TEST_F(SetupDescriptionTest, BuildsFolderVariablesAndPaths) {
    dir.Write("Setup.ini", kSetupIni);
    dir.Write("English.dat", kEnglish);
    const auto d = SetupDescription::Build(Host());
    const auto& v = d.variables;
    // %ProgramFiles%/%CompanyName%/%ProductName% expands to /home/u/.local/opt + /Torvel + /Demo,
    // and AppDir takes the same value.
    EXPECT_EQ(v.Get("DefaultInstallationPath"), "/home/u/.local/opt/Torvel/Demo");
    EXPECT_EQ(v.Get("AppDir"), "/home/u/.local/opt/Torvel/Demo");
    // The installation path's last component, "Demo".
    EXPECT_EQ(v.Get("DefaultDirectoryName"), "Demo");
    // Taken from DefaultShortcutFolderName "%ProductName% Tools".
    EXPECT_EQ(v.Get("OutputProgramGroup"), "Demo Tools");
    // Get without expansion keeps %OutputProgramGroup% as stored; passing true expands it to "Demo
    // Tools".
    EXPECT_EQ(v.Get("AppSCFolder"), "/home/u/.local/share/applications/%OutputProgramGroup%");
    EXPECT_EQ(v.Get("AppSCFolder", true), "/home/u/.local/share/applications/Demo Tools");
    // Not of the NT family: the common folders are the per-user ones.
    EXPECT_EQ(v.Get("CommonDesktop"), "/home/u/Desktop");
    EXPECT_EQ(v.Get("CommonAppSCFolder", true), "/home/u/.local/share/applications/Demo Tools");
    EXPECT_EQ(v.Get("SetupDir"), dir.path());
    EXPECT_EQ(v.Get("CommonFiles"), "/home/u/.local/opt/common");
    EXPECT_EQ(v.Get("ProductURL"), "");
    EXPECT_TRUE(v.Has("ProductURL"));          // "always" keys exist even when missing
    EXPECT_FALSE(v.Has("RequiredDiskSpace"));  // "if not empty" keys do not
    EXPECT_FALSE(v.Has("DefaultSetupLanguage"));
}

TEST_F(SetupDescriptionTest, PagesFinishFlagsAndLanguageTexts) {
    dir.Write("Setup.ini", kSetupIni);
    dir.Write("English.dat", kEnglish);
    const auto d = SetupDescription::Build(Host());
    // kPageCount flags; in every case shown, firstPage equals the lowest index set, here 1.
    const std::array<bool, kPageCount> expected{false, true, false, false, false, false, false, true, true, true, false, true};
    EXPECT_EQ(d.pages, expected);
    EXPECT_EQ(d.firstPage, 1);
    EXPECT_FALSE(d.silentSetup);
    EXPECT_TRUE(d.finish.showReadmeBox);
    EXPECT_TRUE(d.finish.readmeBoxChecked);
    EXPECT_FALSE(d.finish.showAppBox);
    const auto& v = d.variables;
    // %AppDir%/readme.txt expands through AppDir to the installation folder.
    EXPECT_EQ(v.Get("FinalReadmePathname", true), "/home/u/.local/opt/Torvel/Demo/readme.txt");
    EXPECT_EQ(v.Get("WelcomeTitle", true), "Welcome to Demo");
    EXPECT_FALSE(v.Has("LicenseTitle"));  // page switched off: its texts are not read
    EXPECT_EQ(v.Get("ProcessTitle"), "Copying");
    EXPECT_EQ(v.Get("FinishCheck1"), "View readme");
    // Check2 is not read, because Show_RunApplication_CheckBox=no.
    EXPECT_FALSE(v.Has("FinishCheck2"));
    EXPECT_EQ(v.Get("ExitExit"), "Leave");
    EXPECT_EQ(v.Get("ReinstallDialogError1"), "Cannot remove");
}

TEST_F(SetupDescriptionTest, SilentSetupShowsOnlyCopying) {
    std::string ini = kSetupIni;
    // 11 is the length of "SetupType=0", so exactly that entry becomes SetupType=1.
    ini.replace(ini.find("SetupType=0"), 11, "SetupType=1");
    dir.Write("Setup.ini", ini);
    dir.Write("English.dat", kEnglish);
    const auto d = SetupDescription::Build(Host());
    EXPECT_TRUE(d.silentSetup);
    for (int page = 0; page < kPageCount; ++page) {
        // With silent setup only pages 8 and 11 remain, whatever the DIALOGS section asks for.
        EXPECT_EQ(d.pages[static_cast<std::size_t>(page)], page == 8 || page == 11) << page;
    }
    EXPECT_EQ(d.firstPage, 8);
}

TEST_F(SetupDescriptionTest, NoPageBeforeCopyingStartsWithCopying) {
    // No installation path and no page entries: AppDir and DefaultDirectoryName stay empty, and
    // the first page is 8.
    dir.Write("Setup.ini", "[GENERAL_INFO]\r\nProductName=Demo\r\n");
    dir.Write("English.dat", "");
    const auto d = SetupDescription::Build(Host());
    EXPECT_EQ(d.firstPage, 8);
    EXPECT_EQ(d.variables.Get("AppDir"), "");
    EXPECT_EQ(d.variables.Get("DefaultDirectoryName"), "");
}

// The language file is DefaultSetupLanguage plus ".dat", or English.dat when none is given, named
// from the setup folder; a missing file throws FileException.
TEST_F(SetupDescriptionTest, LanguageChoiceAndMissingFiles) {
    struct Case {
        const char* languageLine;  // added to SETUP_INFO
        const char* present;       // language file that exists
        const char* error;         // expected report, or "" for success
    } cases[] = {
        {"", "English.dat", ""},
        {"DefaultSetupLanguage=German\r\n", "German.dat", ""},
        {"DefaultSetupLanguage=German\r\n", "English.dat", "Can not open file: \"German.dat\""},
        {"", "German.dat", "Can not open file: \"English.dat\""},
        {"DefaultSetupLanguage=../German\r\n", "German.dat", "Can not open file: \"../German.dat\""},
        {"DefaultSetupLanguage=lang/German\r\n", "lang/German.dat", ""},  // named from the setup folder
    };
    for (const auto& c : cases) {
        testing::TempFolder folder;
        folder.Write("Setup.ini", std::string("[SETUP_INFO]\r\n") + c.languageLine);
        // Makes the parent folder for the "lang/German.dat" case; for the other cases it is the
        // setup folder itself.
        std::filesystem::create_directories(std::filesystem::path(folder / c.present).parent_path());
        folder.Write(c.present, "[PROCESS_DIALOG]\r\nDialog_Title=ok\r\n");
        SetupHost host{folder.path(), Folders(), setupsupport::OsVersion(6, 1, 0, 0)};
        try {
            const auto d = SetupDescription::Build(host);
            // Reaching this line in a case that expects an error fails here.
            EXPECT_STREQ(c.error, "") << c.languageLine;
            EXPECT_EQ(d.variables.Get("ProcessTitle"), "ok");
        } catch (const setupsupport::FileException& e) {
            EXPECT_EQ(e.ReportText(), c.error) << c.languageLine;
        }
    }
}

TEST_F(SetupDescriptionTest, RecordGoesToTheInstallationFolder) {
    // ProductName uses CompanyName, which is defined after it, and still becomes "TDemo", so the
    // record goes to <setup folder>/TDemo.
    dir.Write("Setup.ini",
              "[GENERAL_INFO]\r\nProductName=%CompanyName%Demo\r\nCompanyName=T\r\n"
              "[SETUP_INFO]\r\nDefaultInstallationPath=%SetupDir%/%ProductName%\r\n");
    dir.Write("English.dat", "[UNINSTALL_DIALOG]\r\n1001=Uninstall %ProductName%\r\n");
    auto d = SetupDescription::Build(Host());
    // The folder is made by the test, since the record is written into it.
    ASSERT_TRUE(std::filesystem::create_directory(dir / "TDemo"));
    // A trial run: CreateRecord(false) makes WriteRecord write nothing.
    d.CreateRecord(false);
    d.WriteRecord();  // trial run: nothing
    EXPECT_FALSE(std::filesystem::exists(dir / "TDemo/setup.log"));
    d.CreateRecord(true);
    d.WriteRecord();
    // Application_Name is expanded, but the copied UNINSTALL_DIALOG entry keeps %ProductName% as
    // written.
    const std::string expected = "[COMMON]\r\nApplication_Name=TDemo\r\n1001=Uninstall %ProductName%\r\n\r\n";
    EXPECT_EQ(dir.Read("TDemo/setup.log").substr(0, expected.size()), expected);
}

TEST_F(SetupDescriptionTest, MissingSetupIni) {
    try {
        SetupDescription::Build(Host());
        // Build must throw when Setup.ini is missing.
        FAIL() << "no exception";
    } catch (const setupsupport::FileException& e) {
        EXPECT_EQ(e.fileName(), "Setup.ini");
        EXPECT_EQ(e.ReportText(), "Can not open file: \"Setup.ini\"");
    }
}

}  // namespace
}  // namespace kavrik::setup
