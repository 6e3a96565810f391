// Installing and removing again, as a user would: setup without a display installs a product
// into a scratch home and registry store, the uninstall command setup registered runs without
// questions, and afterwards the home and the store are exactly as before, except what the
// user made in between.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "install_fixture.h"
#include "platform/sqlite_registry.h"
#include "process_runner.h"
#include "protocol/station_data.h"
#include "setup/ini_text.h"

namespace kavrik::uninstall {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;

// Every entry below the folder: kind, permission bits, and a file's bytes or a link's target.
std::map<std::string, std::string> TreeOf(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        struct stat info {};
        lstat(entry.path().c_str(), &info);
        std::ostringstream line;
        line << std::oct << (info.st_mode & 07777) << ' ';
        if (entry.is_symlink())
            line << "link " << fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            line << "folder";
        else
            line << "file " << testing::TempFolder::ReadFile(entry.path());
        tree[name] = line.str();
    }
    return tree;
}

// Every key of the store with its values ("name type data" lines).
using RegistryDump = std::map<std::string, std::string>;

void DumpKey(platform::Registry& registry, RegistryRoot root, const std::string& path, RegistryDump& out) {
    std::string& values = out[std::string(platform::RootName(root)) + "\\" + path];
    for (const auto& name : registry.ValueNames(root, path)) {
        const auto value = registry.QueryValue(root, path, name);
        values += name + " " + std::to_string(static_cast<int>(value->type)) + " " + value->data + "\n";
    }
    for (const auto& sub : registry.SubKeyNames(root, path)) DumpKey(registry, root, path.empty() ? sub : path + "\\" + sub, out);
}

RegistryDump RegistryOf(const std::string& store) {
    auto registry = platform::SqliteRegistry::Open(store);
    RegistryDump out;
    for (RegistryRoot root :
         {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser, RegistryRoot::LocalMachine, RegistryRoot::Users}) {
        DumpKey(*registry, root, "", out);
    }
    return out;
}

// Keys the installation leaves behind by the installer's and the uninstaller's rules: setup
// records only the keys a record names (not the parents it makes on the way, such as the
// builder's key above the product record), and the uninstaller never removes a top-level key
// (a file type's extension and type keys, which keep their values).
const RegistryDump kBuilderKeys = {{"HKLM\\SOFTWARE\\Torvel Software", ""},
                                   {"HKLM\\SOFTWARE\\Torvel Software\\Packrim", ""},
                                   {"HKLM\\SOFTWARE\\Torvel Software\\Packrim\\UserData", ""}};

// The registered command, "\"<folder>/uninstall\"", as a program path.
std::string UninstallCommand(const std::string& store, const std::string& product) {
    auto registry = platform::SqliteRegistry::Open(store);
    const auto value = registry->QueryValue(RegistryRoot::LocalMachine, std::string(platform::kUninstallKey) + "\\" + product,
                                            "UninstallString");
    if (!value || !value->AsText()) return {};
    std::string command = *value->AsText();
    if (command.size() >= 2 && command.front() == '"' && command.back() == '"') command = command.substr(1, command.size() - 2);
    return command;
}

// Run as root, the installer's system folders would be /opt and /usr/local: a description
// names folders in the scratch home instead.
std::string IntoHome(std::string ini, const std::string& home) {
    for (const auto& [variable, folder] : {std::pair<std::string, std::string>{"%ProgramFiles%", "/.local/opt"},
                                           {"%CommonFiles%", "/.local/opt/common"},
                                           {"%WinDir%", "/.local"}}) {
        for (auto at = ini.find(variable); at != std::string::npos; at = ini.find(variable))
            ini.replace(at, variable.size(), home + folder);
    }
    return ini;
}

class RoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(tmp);
        platform::SqliteRegistry::Open(store);  // the store as a system has it before any installation
    }
    std::map<std::string, std::string> Env(bool answer) const {
        std::map<std::string, std::string> env{
            {"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"TMPDIR", tmp}, {"SETUP_REGISTRY", store}};
        if (answer) env["KAVRIK_UNINSTALL_ANSWER"] = "yes";
        return env;
    }
    testing::ProcessOutcome Setup(const std::string& media) {
        return testing::RunToTheEnd({"/bin/sh", "-c", "cd \"$0\" && exec ./setup", media}, Env(false), dir);
    }
    // Installs, lets the program write a log and the user add a file, removes, and compares.
    void RoundTrip(const std::string& media, const std::string& product, const std::string& appDir,
                   const RegistryDump& keysLeft) {
        const auto treeBefore = TreeOf(home);
        const auto storeBefore = RegistryOf(store);

        const auto installed = Setup(media);
        ASSERT_EQ(installed.exitCode, 0) << installed.err;
        const std::string command = UninstallCommand(store, product);
        ASSERT_EQ(command, appDir + "/uninstall");
        ASSERT_NE(TreeOf(home), treeBefore);
        // The program's own log goes with its folder; a file the user put into the installation
        // folder itself stays.
        std::ofstream(appDir + "/logfiles/May05.txt") << "a log\n";
        const std::string userFile = appDir + "/my notes.txt";
        std::ofstream(userFile) << "kept\n";

        const auto removed = testing::RunToTheEnd({command}, Env(true), dir);
        EXPECT_EQ(removed.exitCode, 255);
        EXPECT_EQ(removed.leftBehind, std::vector<int>{1}) << removed.out << removed.err;
        EXPECT_EQ(removed.err, "");
        // What the user made stays, with the folders holding it; they are listed.
        auto expected = treeBefore;
        std::string folder = appDir;
        while (folder.size() > home.size() && !treeBefore.contains(fs::relative(folder, home).string())) {
            expected[fs::relative(folder, home).string()] = "755 folder";
            // Each with what keeps it.
            EXPECT_NE(removed.out.find("\"" + folder + "\" (\""), std::string::npos) << folder << "\n" << removed.out;
            folder = fs::path(folder).parent_path().string();
        }
        expected[fs::relative(userFile, home).string()] = "644 file kept\n";
        EXPECT_EQ(TreeOf(home), expected);
        auto expectedStore = storeBefore;
        expectedStore.insert(keysLeft.begin(), keysLeft.end());
        EXPECT_EQ(RegistryOf(store), expectedStore);
        fs::directory_iterator none;
        EXPECT_EQ(fs::directory_iterator(tmp), none) << "a temporary copy was left";
    }

    testing::TempFolder dir;
    std::string home = dir / "home";
    std::string tmp = dir / "tmp";
    std::string store = dir / "registry.sqlite3";
};

// The installer's test product, with a shared library another product already uses (its
// count goes 1 -> 2 -> 1 and the library stays) and the real uninstaller in its package.
TEST_F(RoundTripTest, DemoProduct) {
    testing::DemoProduct product;
    const std::string media = product.media;
    fs::copy_file(KAVRIK_SETUP_PROGRAM, media + "/setup");
    product.dir.Write("media/Setup.ini", IntoHome(testing::kDemoSetupIni, home));
    testing::WriteZip(media + "/setup.zip",
                      {{.name = "demo", .bytes = "#!/bin/sh\necho demo\n", .unixMode = 0755},
                       {.name = "uninstall", .bytes = testing::TempFolder::ReadFile(KAVRIK_UNINSTALL_PROGRAM), .unixMode = 0755},
                       {.name = "README.TXT", .bytes = "Read me.\r\n"},
                       {.name = "libdemo.so", .bytes = "not really a library"}});
    const std::string library = home + "/.local/opt/common/Torvel/libdemo.so";
    fs::create_directories(fs::path(library).parent_path());
    std::ofstream(library) << "not really a library";
    fs::permissions(library, fs::perms(0644));
    platform::SqliteRegistry::Open(store)->SetValue(RegistryRoot::LocalMachine, platform::kSharedDllsKey, library,
                                                    platform::RegistryValue::Dword(1));
    RegistryDump keysLeft = kBuilderKeys;
    keysLeft.insert({{"HKCR\\.hfd", " 1 Demo.Log\n"},
                     {"HKCR\\Demo.Log", " 1 HFDL log\n"},
                     {"HKCR\\Demo.Log\\shell", ""},
                     {"HKCR\\Demo.Log\\shell\\open", ""},
                     {"HKCU\\Software", ""},
                     {"HKCU\\Software\\Torvel", ""}});
    RoundTrip(media, "Demo", home + "/.local/opt/Torvel/Demo", keysLeft);
}

// kavrik's own release folder, made from this build tree.
TEST_F(RoundTripTest, KavrikRelease) {
    const std::string release = dir / "release";
    const auto made = testing::RunToTheEnd(
        {"/bin/bash", KAVRIK_SOURCE_DIR "/scripts/make-release.sh", "--from-build", KAVRIK_BUILD_DIR, "--out", release},
        {{"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"TMPDIR", tmp}}, dir);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (const char* name : {"setup", "Setup.ini", "English.dat", "setup.zip", "readme.txt", "licence.txt"}) {
        EXPECT_TRUE(fs::exists(release + "/" + name)) << name;
    }
    const std::string ini = testing::TempFolder::ReadFile(release + "/Setup.ini");
    // The Finish page offers the readme and the program, both unchecked.
    const setup::IniText description(ini);
    EXPECT_TRUE(description.GetBool("FINISH_DIALOG", "Show_ViewReadme_CheckBox", false));
    EXPECT_TRUE(description.GetBool("FINISH_DIALOG", "Show_RunApplication_CheckBox", false));
    EXPECT_FALSE(description.GetBool("FINISH_DIALOG", "Show_ViewReadme_Checked", true));
    EXPECT_FALSE(description.GetBool("FINISH_DIALOG", "Show_RunApplication_Checked", true));
    std::ofstream(release + "/Setup.ini", std::ios::binary) << IntoHome(ini, home);
    const std::string appDir = home + "/.local/opt/Kavrik/KAVRIK";

    // Check what the installation gives before the round trip removes it again.
    {
        const auto treeBefore = TreeOf(home);
        const auto storeBefore = RegistryOf(store);
        const auto installed = Setup(release);
        ASSERT_EQ(installed.exitCode, 0) << installed.err;
        for (const char* name :
             {"kavrik", "uninstall", "kavrik-synth", "configs/kavrik.txt", "readme.txt", "licence.txt", "setup.log"}) {
            EXPECT_TRUE(fs::exists(appDir + "/" + name)) << name;
        }
        EXPECT_TRUE(fs::is_directory(appDir + "/logfiles"));
        EXPECT_EQ(fs::status(appDir + "/kavrik").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        const std::string entry = testing::TempFolder::ReadFile(home + "/.local/share/applications/KAVRIK/KAVRIK.desktop");
        EXPECT_NE(entry.find("Exec=" + appDir + "/kavrik\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("Path=" + appDir + "\n"), std::string::npos) << entry;
        for (const char* line :
             {"Comment=HF Data Link receiver and decoder\n", "Categories=HamRadio;Network;\n", "StartupWMClass=kavrik\n"}) {
            EXPECT_NE(entry.find(line), std::string::npos) << line << entry;
        }
        if (fs::exists("/usr/bin/desktop-file-validate")) {
            const auto checked = testing::RunToTheEnd(
                {"/usr/bin/desktop-file-validate", home + "/.local/share/applications/KAVRIK/KAVRIK.desktop"},
                {{"PATH", "/usr/bin:/bin"}}, dir);
            EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
            EXPECT_EQ(checked.out + checked.err, "");
        }
        // Started from any folder, the installed kavrik writes its system table and logs into the
        // installation's configs/ and logfiles/: they go with it.
        const auto ran = testing::RunToTheEnd({appDir + "/kavrik", "--headless", "--log-to-disk", "--airmaster-logs", "--input",
                                               KAVRIK_SOURCE_DIR "/samples/demo.wav"},
                                              {{"PATH", "/usr/bin:/bin"}, {"HOME", home}}, dir);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_TRUE(fs::exists(appDir + "/configs/kavrik.dat"));
        EXPECT_FALSE(fs::is_empty(appDir + "/logfiles"));
        const auto removed = testing::RunToTheEnd({UninstallCommand(store, "KAVRIK")}, Env(true), dir);
        EXPECT_EQ(removed.leftBehind, std::vector<int>{0}) << removed.out;
        EXPECT_NE(removed.out.find("Uninstall successfully completed.\n"), std::string::npos);
        EXPECT_EQ(TreeOf(home), treeBefore);
        auto expectedStore = storeBefore;
        expectedStore.insert(kBuilderKeys.begin(), kBuilderKeys.end());
        EXPECT_EQ(RegistryOf(store), expectedStore);
    }
    RoundTrip(release, "KAVRIK", appDir, kBuilderKeys);
}

// The station names shipped in the release are the decoder's own defaults.
TEST(ReleaseFilesTest, StationNamesAreTheDefaults) {
    const std::string text = testing::TempFolder::ReadFile(KAVRIK_SOURCE_DIR "/release/kavrik.txt");
    EXPECT_EQ(protocol::ParseStationNames(text), protocol::DefaultStationNames());
}

}  // namespace
}  // namespace kavrik::uninstall
