/*
 * Tests how an install record gathers installed entries and writes them as setup.log, a
 * CRLF-separated text of fixed sections, and how an error list writes error.log and enters it into
 * that record. SetCategory sets the current category, and the section an Add lands in depends on
 * the entry kind and that category, unless the call names a category itself. Text builds the log
 * in memory; Write stores it, or stores nothing when the record was built with false. Write
 * failures surface as FileException, whose report text names the reason and the path.
 */
#include "setup/install_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "setup/error_list.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/paths.h"
#include "temp_folder.h"

namespace kavrik::setup {
namespace {

// Builds an [UNINSTALL_DIALOG] section of `count` keys numbered from 1001, e.g. count 2 gives
// "1001=text 0" and "1002=text 1", each ending in CRLF; the record copies these into [COMMON]
// after Application_Name.
std::string UninstallTexts(int count) {
    std::string section = "[UNINSTALL_DIALOG]\r\n";
    for (int i = 0; i < count; ++i) section += std::to_string(1001 + i) + "=text " + std::to_string(i) + "\r\n";
    return section;
}

// The Demo installation: one application file, its folder, one start-menu shortcut with the
// program folder made for it, the uninstall key and the product keys.
TEST(InstallRecord, DemoRecordByteForByte) {
    testing::TempFolder dir;
    const std::string appDir = dir / "Demo";
    // Only the uninstall texts reach the record; the [WELCOME_DIALOG] key appears nowhere in the
    // expected text.
    const IniText language("[WELCOME_DIALOG]\r\nStatic1=x\r\n" + UninstallTexts(13));
    InstallRecord record(appDir, true, "Demo", language);
    record.SetCategory(InstallCategory::Application);
    record.Add(EntryKind::Folder, appDir);
    record.Add(EntryKind::File, appDir + "/demo");
    // Switching category with no Add in between leaves no trace in the output.
    record.SetCategory(InstallCategory::Shared);
    record.SetCategory(InstallCategory::System);
    record.Add(EntryKind::Folder, "/home/u/.local/share/applications/Demo");
    // The explicit category overrides the current System one, so the shortcut lands in [APPFILES]
    // while the folder above goes to [APPFOLDERS].
    record.Add(EntryKind::File, "/home/u/.local/share/applications/Demo/Demo.lnk", InstallCategory::Application);
    record.Add(EntryKind::RegistryKey, "HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo");
    record.Add(EntryKind::RegistryKey, "HKLM,SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel");
    record.Add(EntryKind::RegistryKey, "HKLM,SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel\\Demo");

    // Sections come in a fixed order and list entries newest first: the shortcut precedes
    // appDir/demo, [REGENTRY] reverses the three keys, and the record's own setup.log path, never
    // added, closes [APPFILES].
    std::string expected = "[COMMON]\r\nApplication_Name=Demo\r\n";
    for (int i = 0; i < 13; ++i) expected += std::to_string(1001 + i) + "=text " + std::to_string(i) + "\r\n";
    expected +=
        "[SHAREDFILES]\r\n"
        "[STDFILES]\r\n"
        "[APPFILES]\r\n"
        "/home/u/.local/share/applications/Demo/Demo.lnk\r\n" +
        appDir + "/demo\r\n" + appDir + "/setup.log\r\n" +
        "[APPFOLDERS]\r\n"
        "/home/u/.local/share/applications/Demo\r\n"
        "[APPDIR]\r\n" +
        appDir + "\r\n" +
        "[REGENTRY]\r\n"
        "HKLM,SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel\\Demo\r\n"
        "HKLM,SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel\r\n"
        "HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\r\n"
        "[REGDLLS]\r\n";
    // Write does not create the folder; a missing one makes it throw.
    ASSERT_TRUE(std::filesystem::create_directory(appDir));
    record.Write();
    EXPECT_EQ(testing::TempFolder::ReadFile(appDir + "/setup.log"), expected);
}

// With 5 of the 13 uninstall texts, keys 1006 to 1013 each become an empty CRLF line, so [COMMON]
// still holds thirteen text lines before [SHAREDFILES].
TEST(InstallRecord, ShortUninstallSectionGivesEmptyLines) {
    const InstallRecord record("/opt/Demo", true, "Demo", IniText(UninstallTexts(5)));
    std::string expected = "[COMMON]\r\nApplication_Name=Demo\r\n";
    for (int i = 0; i < 5; ++i) expected += std::to_string(1001 + i) + "=text " + std::to_string(i) + "\r\n";
    for (int i = 0; i < 8; ++i) expected += "\r\n";
    expected += "[SHAREDFILES]\r\n";
    EXPECT_EQ(record.Text().substr(0, expected.size()), expected);
}

// A repeat keeps the place of its first Add, so files added as /a, /b, /a, /A come out newest
// first as /A, /b, /a; the comparison is case-sensitive.
TEST(InstallRecord, DuplicatesKeepTheirFirstPlaceAndSectionsFollowCategory) {
    InstallRecord record("/opt/Demo/", true, "Demo", IniText());
    EXPECT_EQ(record.path(), "/opt/Demo/setup.log");  // no doubled separator
    EXPECT_EQ(InstallRecord("", true, "Demo", IniText()).path(), "/setup.log");
    record.Add(EntryKind::File, "/a");
    record.Add(EntryKind::File, "/b");
    record.Add(EntryKind::File, "/a");
    record.Add(EntryKind::File, "/A");  // exact case: a different text
    record.SetCategory(InstallCategory::Shared);
    record.Add(EntryKind::File, "/shared");
    record.Add(EntryKind::Folder, "/sharedfolder");
    // Registered libraries go to [REGDLLS], deduplicated like files; as the last section it ends
    // the text with the 9 characters of "/lib.so" plus CRLF.
    record.Add(EntryKind::RegisteredDll, "/lib.so");
    record.Add(EntryKind::RegisteredDll, "/lib.so");
    record.SetCategory(InstallCategory::System);
    record.Add(EntryKind::File, "/std");
    record.Add(EntryKind::Folder, "/sysfolder");
    const std::string text = record.Text();
    EXPECT_NE(text.find("[SHAREDFILES]\r\n/shared\r\n[STDFILES]\r\n/std\r\n[APPFILES]\r\n/A\r\n/b\r\n/a\r\n"
                        "/opt/Demo/setup.log\r\n[APPFOLDERS]\r\n/sysfolder\r\n/sharedfolder\r\n[APPDIR]\r\n"
                        "[REGENTRY]\r\n[REGDLLS]\r\n/lib.so\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 9), "/lib.so\r\n");
}

TEST(InstallRecord, TrialRunWritesNothing) {
    testing::TempFolder dir;
    // With false, neither record.Write nor errors.WriteIfAny creates a file, though an entry and
    // an error line are pending.
    InstallRecord record(dir.path(), false, "Demo", IniText());
    record.Add(EntryKind::File, dir / "x");
    ErrorList errors(dir.path());
    errors.Add("Cannot create key:SOFTWARE\\Demo");
    errors.WriteIfAny(record);
    record.Write();
    EXPECT_FALSE(setupsupport::FileExists(dir / "setup.log"));
    EXPECT_FALSE(setupsupport::FileExists(dir / "error.log"));
}

// A record that cannot be written is reported with the real reason: "The disk is full" only
// when it is.
TEST(InstallRecord, UnwritableRecordNamesTheReason) {
    testing::TempFolder dir;
    std::filesystem::create_directories(dir / "protected");
    // Read and execute only, so creating setup.log inside fails for a non-root user.
    chmod((dir / "protected").c_str(), 0555);
    struct Case {
        std::string folder;
        const char* reason;
        bool needsPermissions;  // root writes anywhere
    };
    const Case cases[] = {
        {dir / "missing", "No such file or directory", false},
        {dir / std::string(300, 'n'), "File name too long", false},
        {dir / "protected", "Permission denied", true},
    };
    for (const auto& c : cases) {
        // Root ignores the mode bits, so that case would not fail and is skipped.
        if (c.needsPermissions && geteuid() == 0) continue;
        const InstallRecord record(c.folder, true, "Demo", IniText());
        try {
            record.Write();
            ADD_FAILURE() << c.reason << ": no exception";
        } catch (const setupsupport::FileException& e) {
            // Every failure carries the kDiskFull code whatever its cause; only the report text,
            // the system message then the quoted path, tells them apart.
            EXPECT_EQ(e.code(), setupsupport::FileException::kDiskFull);
            EXPECT_EQ(e.ReportText(), std::string(c.reason) + ": \"" + c.folder + "/setup.log\"");
        }
    }
    chmod((dir / "protected").c_str(), 0755);
}

TEST(ErrorList, WritesLinesAndEntersTheFileLast) {
    testing::TempFolder dir;
    // ErrorList keeps the trailing slash and appends "/error.log", so its path has a doubled
    // separator, unlike the record's.
    const std::string appDir = dir.path() + "/";
    InstallRecord record(appDir, true, "Demo", IniText());
    record.SetCategory(InstallCategory::System);
    ErrorList errors(appDir);
    EXPECT_EQ(errors.path(), dir.path() + "//error.log");
    errors.WriteIfAny(record);  // empty: nothing
    EXPECT_FALSE(setupsupport::FileExists(errors.path()));
    errors.Add("Invalid major key:hklm");
    errors.Add("Unknown link type:x");
    errors.WriteIfAny(record);
    EXPECT_EQ(dir.Read("error.log"), "Invalid major key:hklm\r\nUnknown link type:x\r\n");
    // A successful write empties the list, and the record's category is Application afterwards,
    // which is why error.log is listed in [APPFILES].
    EXPECT_TRUE(errors.lines().empty());
    EXPECT_EQ(record.category(), InstallCategory::Application);
    record.Write();
    EXPECT_NE(
        dir.Read("setup.log").find("[APPFILES]\r\n" + dir.path() + "//error.log\r\n" + dir.path() + "/setup.log\r\n[APPFOLDERS]"),
        std::string::npos);
}

TEST(ErrorList, UnwritableFileLeavesTheRecordAlone) {
    InstallRecord record("/nonexistent-folder-for-kavrik-tests", true, "Demo", IniText());
    ErrorList errors("/nonexistent-folder-for-kavrik-tests");
    errors.Add("x");
    EXPECT_THROW(errors.WriteIfAny(record), setupsupport::FileException);
    // The throw leaves the record without an error.log entry, so the log lists no file that was
    // never written.
    EXPECT_EQ(record.Text().find("error.log"), std::string::npos);
}

}  // namespace
}  // namespace kavrik::setup
