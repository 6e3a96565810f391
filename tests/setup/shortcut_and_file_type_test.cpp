/*
 * Tests how desktop entry texts are quoted and built, how the shortcut handler turns shortcut
 * records into .desktop files, and how the file type handler writes class keys into a registry.
 * Both handler tests use the HandlerTest fixture for the folder, install record, error log,
 * progress and registry. Results are checked by reading files back and through the fixture's
 * Entries for sections such as APPFOLDERS, APPFILES and REGENTRY.
 */
#include <sys/stat.h>

#include <filesystem>

#include "handler_fixture.h"
#include "platform/desktop_entry.h"
#include "setup/file_type_handler.h"
#include "setup/shortcut_handler.h"

namespace kavrik::setup {
namespace {

using platform::RegistryRoot;
using platform::RegistryValue;
using testing::HandlerTest;
namespace fs = std::filesystem;

TEST(DesktopEntryTest, ExecArgumentsAreQuotedAsTheRulesRequire) {
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/demo/bin", "/opt/demo/bin"},
        {"/opt/My Demo/run", "\"/opt/My Demo/run\""},
        {"100%", "100%%"},
        {"a\"b$c`d\\e", "\"a\\\"b\\$c\\`d\\\\e\""},
        {"", "\"\""},
    };
    for (const auto& [argument, quoted] : cases) EXPECT_EQ(platform::QuoteExecArgument(argument), quoted) << argument;
    // Runs of spaces and tabs separate arguments; double quotes group words and are removed.
    EXPECT_EQ(platform::SplitArguments("  -a \"two words\"\t-b"), (std::vector<std::string>{"-a", "two words", "-b"}));

    // Example: the argument C:\x is quoted as "C:\\x", and the value escaping doubles that again
    // to four backslashes in the file. The empty trailing fields leave Comment, Categories and
    // StartupWMClass out.
    platform::ApplicationEntry app{
        "Demo", "/opt/My Demo/demo", {"--log", "C:\\x"}, "/opt/My Demo/demo.png", "/opt/My Demo", "", "", ""};
    // The string escaping doubles the backslashes of the quoting once more.
    EXPECT_EQ(platform::DesktopEntryText(app),
              "[Desktop Entry]\nType=Application\nName=Demo\n"
              "Exec=\"/opt/My Demo/demo\" --log \"C:\\\\\\\\x\"\n"
              "Icon=/opt/My Demo/demo.png\nPath=/opt/My Demo\n");
    // The menu's keys; the list of categories ends with its separator.
    for (const char* categories : {"HamRadio;Network", "HamRadio;Network;"}) {
        // The newline in the comment is written as the two characters \n. Categories get their
        // closing ';' added once, never twice.
        app.comment = "Demo\nreceiver";
        app.categories = categories;
        app.startupWmClass = "demo";
        EXPECT_EQ(platform::DesktopEntryText(app),
                  "[Desktop Entry]\nType=Application\nName=Demo\n"
                  "Exec=\"/opt/My Demo/demo\" --log \"C:\\\\\\\\x\"\n"
                  "Icon=/opt/My Demo/demo.png\nPath=/opt/My Demo\nComment=Demo\\nreceiver\n"
                  "Categories=HamRadio;Network;\nStartupWMClass=demo\n");
    }
    // A link entry writes its URL as given, space included, without quoting.
    EXPECT_EQ(platform::DesktopEntryText(platform::LinkEntry{"Site", "https://example.org/a b"}),
              "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/a b\n");
}

class ShortcutHandlerTest : public HandlerTest {
protected:
    VariableTable variables;
};

// Records are type letter, link path and target: s makes an application entry and w a link, each
// with ".desktop" appended. An empty link path or an unknown type (x or none) is logged and writes
// nothing.
TEST_F(ShortcutHandlerTest, WritesEntriesAndRecordsFoldersAndFiles) {
    variables.Set("Menu", dir / "menu");
    variables.Set("AppDir", "/opt/demo");
    record.SetCategory(InstallCategory::System);
    {
        ShortcutHandler shortcuts(variables, record, errors, progress);
        shortcuts.Apply("s,%Menu%/Group/Demo,%AppDir%/demo");
        shortcuts.Apply("w,%Menu%/Group/Site,https://example.org");
        shortcuts.Apply("s,,/opt/demo/demo");
        const std::string other = dir / "Other";
        shortcuts.Apply("x," + other);
        shortcuts.Apply(std::string(",").append(other));
    }
    // The handler's scope has ended; the status text is followed by an empty one.
    EXPECT_EQ(progress.statuses, (std::vector<std::string>{"Create shortcuts", ""}));
    // No Comment, Categories or StartupWMClass yet, since the variables below are set only
    // afterwards.
    EXPECT_EQ(dir.Read("menu/Group/Demo.desktop"), "[Desktop Entry]\nType=Application\nName=Demo\nExec=/opt/demo/demo\n");
    // The description's text and [DESKTOP_ENTRY] keys go into the application entries.
    variables.Set("ProductDescription", "Demo receiver");
    variables.Set("DesktopCategories", "HamRadio;Network;");
    variables.Set("DesktopStartupWMClass", "demo");
    {
        // A second handler rewrites Demo.desktop with the new keys.
        ShortcutHandler shortcuts(variables, record, errors, progress);
        shortcuts.Apply("s,%Menu%/Group/Demo,%AppDir%/demo");
    }
    EXPECT_EQ(dir.Read("menu/Group/Demo.desktop"),
              "[Desktop Entry]\nType=Application\nName=Demo\nExec=/opt/demo/demo\nComment=Demo receiver\n"
              "Categories=HamRadio;Network;\nStartupWMClass=demo\n");
    EXPECT_EQ(dir.Read("menu/Group/Site.desktop"), "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    EXPECT_EQ(Entries("APPFOLDERS"), (std::vector<std::string>{dir / "menu/Group", dir / "menu"}));
    // Demo.desktop appears once although it was written twice; app/setup.log is already in the
    // record.
    EXPECT_EQ(Entries("APPFILES"), (std::vector<std::string>{dir / "menu/Group/Site.desktop", dir / "menu/Group/Demo.desktop",
                                                             dir / "app/setup.log"}));
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{"bad format Shortcut record:link path is empty", "Unknown link type:x",
                                                        "Unknown link type:"}));
    EXPECT_FALSE(fs::exists(dir / "Other.desktop"));
}

// A file blocks the folder the shortcut needs, so both the folder and the save fail and are
// logged. Only the log stays in APPFILES.
TEST_F(ShortcutHandlerTest, FolderThatCannotBeMadeAndFileThatCannotBeSaved) {
    dir.Write("blocker", "a file where a folder should be");
    ShortcutHandler shortcuts(variables, record, errors, progress);
    shortcuts.Apply("s," + (dir / "blocker/Demo") + ",/bin/true");
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{"can't make dir for shortcut:" + (dir / "blocker"),
                                                        "can't save shortcut:" + (dir / "blocker/Demo.desktop")}));
    EXPECT_EQ(Entries("APPFILES"), (std::vector<std::string>{dir / "app/setup.log"}));
}

class FileTypeHandlerTest : public HandlerTest {
protected:
    FileTypeHandler handler{*registry, record};
    // Reads the unnamed value of a ClassesRoot key, or nullopt when it is absent.
    std::optional<std::string> Default(const std::string& key) {
        const auto value = registry->QueryValue(RegistryRoot::ClassesRoot, key, "");
        if (!value) return std::nullopt;
        EXPECT_EQ(value->data.find('\0'), std::string::npos);  // stored without a terminating zero
        return value->data;
    }
};

TEST_F(FileTypeHandlerTest, NewExtensionWithIcon) {
    // Fields: extension, type name, description, open command, icon file and icon index. The icon
    // file and index are joined with a comma into DefaultIcon.
    handler.Apply(".hfd,Kavrik.Log,HFDL log,/opt/demo/demo \"%1\",/opt/demo/log.png,2");
    EXPECT_EQ(Default(".hfd"), "Kavrik.Log");
    EXPECT_EQ(Default("Kavrik.Log"), "HFDL log");
    EXPECT_EQ(Default("Kavrik.Log\\shell\\open\\command"), "/opt/demo/demo \"%1\"");
    EXPECT_EQ(Default("Kavrik.Log\\DefaultIcon"), "/opt/demo/log.png,2");
    // Four keys are recorded for one new extension, in the order listed.
    EXPECT_EQ(Entries("REGENTRY"),
              (std::vector<std::string>{"HKCR,Kavrik.Log\\DefaultIcon", "HKCR,Kavrik.Log\\shell\\open\\command",
                                        "HKCR,Kavrik.Log", "HKCR,.hfd"}));
}

TEST_F(FileTypeHandlerTest, ExistingExtensionIsLeftAlone) {
    registry->CreateKey(RegistryRoot::ClassesRoot, ".txt");
    // .txt already exists, so neither its default nor Other.Type is written.
    handler.Apply(".txt,Other.Type,Text,edit");
    EXPECT_EQ(Default(".txt"), std::nullopt);
    EXPECT_FALSE(registry->KeyExists(RegistryRoot::ClassesRoot, "Other.Type"));
    // Four fields: the command repeats as the icon file and the index.
    handler.Apply(".abc,Abc.Type,Abc,run");
    // With four fields the command also fills the icon file and the index, giving "run,run".
    EXPECT_EQ(Default("Abc.Type\\DefaultIcon"), "run,run");
    // Four entries for .abc and none for the skipped .txt.
    EXPECT_EQ(Entries("REGENTRY").size(), 4u);
}

}  // namespace
}  // namespace kavrik::setup
