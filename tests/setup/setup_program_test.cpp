// The setup program itself, run as a user would: copied beside its description, started from
// the folder that holds setup.zip, with a scratch home and registry store.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install_fixture.h"
#include "platform/sqlite_registry.h"

namespace kavrik::setup {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

class SetupProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(KAVRIK_SETUP_PROGRAM, product.media + "/setup");
        // Run as root, the system folders would be /opt and /usr/local: name folders in the
        // scratch home instead.
        std::string ini = testing::kDemoSetupIni;
        for (const auto& [variable, folder] : {std::pair<std::string, std::string>{"%ProgramFiles%", "/.local/opt"},
                                               {"%CommonFiles%", "/.local/opt/common"},
                                               {"%WinDir%", "/.local"}}) {
            for (auto at = ini.find(variable); at != std::string::npos; at = ini.find(variable)) {
                ini.replace(at, variable.size(), product.home + folder);
            }
        }
        product.dir.Write("media/Setup.ini", ini);
    }
    Outcome Run(const std::string& workingFolder, const std::string& arguments) {
        const int status = std::system(Command(workingFolder, arguments).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1000, product.dir.Read("out"), product.dir.Read("err")};
    }
    std::string Command(const std::string& workingFolder, const std::string& arguments) const {
        return "cd '" + workingFolder + "' && exec env -i " + display + "PATH=/usr/bin:/bin HOME='" + product.home +
               "' SETUP_REGISTRY='" + store + "' '" + product.media + "/setup' " + arguments + " >'" + (product.dir / "out") +
               "' 2>'" + (product.dir / "err") + "'";
    }
    testing::DemoProduct product;
    std::string display;  // environment that names a display, "NAME=value "
    std::string store = product.dir / "registry.sqlite3";
    std::string appDir = product.home + "/.local/opt/Torvel/Demo";
};

TEST_F(SetupProgramTest, InstallsFromTheCurrentFolder) {
    const Outcome run = Run(product.media, "-s");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Create shortcuts"), std::string::npos);
    EXPECT_TRUE(fs::exists(appDir + "/setup.log"));
    EXPECT_TRUE(fs::exists(appDir + "/uninstall"));
    auto registry = platform::SqliteRegistry::Open(store);
    EXPECT_TRUE(registry->KeyExists(platform::RegistryRoot::LocalMachine,
                                    "SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel\\Demo\\1.0"));
}

// Without a display the wizard's pages of a description that is not silent take their defaults;
// the Finish page's choices stay off, so nothing is opened or started after the copying.
TEST_F(SetupProgramTest, PagesWithoutADisplayTakeTheirDefaults) {
    std::string ini = product.dir.Read("media/Setup.ini");
    ini.replace(ini.find("SetupType=1"), 11, "SetupType=0");
    ini +=
        "[DIALOGS]\r\nWelcomeDialog=Y\r\nTargetDirectoryDialog=Y\r\nFinishDialog=Y\r\n"
        "[FINISH_DIALOG]\r\nShow_RunApplication_CheckBox=Y\r\nShow_RunApplication_Checked=Y\r\n"
        "Application_Pathname=%AppDir%/bin/demo\r\n";
    product.dir.Write("media/Setup.ini", ini);
    const Outcome run = Run(product.media, "");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto welcome = run.out.find("No display: the Welcome page takes its defaults\n");
    const auto destination = run.out.find("No display: the Choose Destination Directory page takes its defaults\n");
    const auto copying = run.out.find("Create shortcuts");
    const auto finish = run.out.find("No display: the Setup Complete page takes its defaults\n");
    ASSERT_NE(finish, std::string::npos) << run.out;
    EXPECT_LT(welcome, destination);
    EXPECT_LT(destination, copying);
    EXPECT_LT(copying, finish);
    EXPECT_TRUE(fs::exists(appDir + "/setup.log"));
}

// A silent installation shows no windows on a desktop either.
TEST_F(SetupProgramTest, SilentInstallationOnADesktopShowsNoWindows) {
    display = "QT_QPA_PLATFORM=offscreen ";
    const Outcome run = Run(product.media, "");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Create shortcuts"), std::string::npos);
    EXPECT_TRUE(fs::exists(appDir + "/setup.log"));
}

// A display that is named but cannot be used: an installation that needs the wizard says so in
// one line and ends with 2, installing nothing; a silent one needs no window and goes ahead.
TEST_F(SetupProgramTest, ADisplayThatCannotBeUsedIsSaidInOneLine) {
    const std::string silentIni = product.dir.Read("media/Setup.ini");
    std::string wizardIni = silentIni;
    wizardIni.replace(wizardIni.find("SetupType=1"), 11, "SetupType=0");
    struct Case {
        std::string display;
        bool silent;
        int exitCode;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {"DISPLAY=:77 ", false, 2, "setup: the X display \":77\" cannot be reached; the installation needs a window\n"},
             {"QT_QPA_PLATFORM=bogus ", false, 2,
              "setup: the window platform \"bogus\" is not installed; the installation needs a window\n"},
             {"DISPLAY=:77 ", true, 0, ""},
         }) {
        SCOPED_TRACE(c.display + (c.silent ? "silent" : "wizard"));
        product.dir.Write("media/Setup.ini", c.silent ? silentIni : wizardIni);
        display = c.display;
        const Outcome run = Run(product.media, "");
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(fs::exists(appDir + "/setup.log"), c.silent);
    }
}

TEST_F(SetupProgramTest, TrialRunChangesNothing) {
    for (const char* flag : {"-i", "-I"}) {
        const Outcome run = Run(product.media, flag);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::is_empty(product.home)) << flag;
        EXPECT_FALSE(fs::exists(store)) << flag;
    }
}

TEST_F(SetupProgramTest, MissingPackageIsReported) {
    const Outcome run = Run(product.dir.path(), "");
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.err, "File not found: \"setup.zip\"\n");
    // A package cut short has no zip directory: reported the same way, and nothing is made.
    const std::string zip = product.dir.Read("media/setup.zip");
    product.dir.Write("media/setup.zip", zip.substr(0, zip.size() / 2));
    const Outcome truncated = Run(product.media, "");
    EXPECT_EQ(truncated.exitCode, 255);
    EXPECT_EQ(truncated.err, "File not found: \"setup.zip\"\n");
    fs::remove(product.media + "/English.dat");
    EXPECT_EQ(Run(product.media, "").err, "Can not open file: \"English.dat\"\n");
    EXPECT_TRUE(fs::is_empty(product.home));
}

// A description or language file saved with LF line ends is named with what is wrong with it,
// in one line, and nothing is installed.
TEST_F(SetupProgramTest, DescriptionsWithLineFeedEndsAreRefusedInOneLine) {
    const auto unixLineEnds = [](std::string text) {
        for (auto at = text.find('\r'); at != std::string::npos; at = text.find('\r')) text.erase(at, 1);
        return text;
    };
    const std::string ini = product.dir.Read("media/Setup.ini");
    product.dir.Write("media/Setup.ini", unixLineEnds(ini));
    Outcome run = Run(product.media, "-s");
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.err, "The file must have CR LF line ends (it has LF only): \"Setup.ini\"\n");
    product.dir.Write("media/Setup.ini", ini);
    product.dir.Write("media/English.dat", unixLineEnds(product.dir.Read("media/English.dat")));
    run = Run(product.media, "-s");
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.err, "The file must have CR LF line ends (it has LF only): \"English.dat\"\n");
    EXPECT_TRUE(fs::is_empty(product.home));
}

// An interrupt stops the job at a record boundary; what was made is recorded, the uninstaller is
// not registered, and the run does not count as a success.
TEST_F(SetupProgramTest, InterruptStopsTheJobAndKeepsTheRecord) {
    std::string ini = product.dir.Read("media/Setup.ini");
    std::string folders;
    for (int i = 0; i < 60; ++i) folders += "%AppDir%/f" + std::to_string(i) + "\r\n";
    ini.insert(ini.find("[APPLICATION_FILES]"), folders);
    product.dir.Write("media/Setup.ini", ini);

    const std::string command = Command(product.media, "");
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), nullptr), 0);
    usleep(500000);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(product.dir.Read("err"), "Installation stopped; what was installed is recorded in: \"" + appDir + "/setup.log\"\n");
    const std::string log = testing::TempFolder::ReadFile(appDir + "/setup.log");
    EXPECT_NE(log.find(appDir + "/f0\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(appDir + "/f59"));
    auto registry = platform::SqliteRegistry::Open(store);
    EXPECT_TRUE(registry->SubKeyNames(platform::RegistryRoot::LocalMachine, platform::kUninstallKey).empty());
}

// A file that cannot be installed fails the installation: each problem on standard error, then
// where the record of what was made lies; exit code 255 and no uninstaller registered.
TEST_F(SetupProgramTest, FailedInstallationIsReported) {
    const std::string longName(300, 'n');
    struct Case {
        const char* name;
        std::string record;  // put last among the application files
        std::string problem;
    };
    const Case cases[] = {
        {"damaged entry", "1,damaged.txt,%AppDir%/damaged.txt,0,0",
         "Damaged in setup.zip (its data or CRC is wrong): \"damaged.txt\""},
        {"missing entry", "1,nothere.txt,%AppDir%/nothere.txt", "File not found in setup.zip: \"nothere.txt\""},
        {"name too long", "1,README.TXT,%AppDir%/" + longName + "/r.txt",
         "Cannot create folder (File name too long): \"" + appDir + "/" + longName + "\""},
    };
    const std::string ini = product.dir.Read("media/Setup.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(product.home);
        fs::create_directories(product.home);
        fs::remove(store);
        std::string changed = ini;
        changed.insert(changed.find("[SHARED_FILES]"), c.record + "\r\n");
        product.dir.Write("media/Setup.ini", changed);
        const Outcome run = Run(product.media, "");
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_EQ(run.err,
                  c.problem + "\nInstallation failed; what was installed is recorded in: \"" + appDir + "/setup.log\"\n");
        EXPECT_TRUE(fs::exists(appDir + "/readme.txt"));
        EXPECT_NE(testing::TempFolder::ReadFile(appDir + "/setup.log").find(appDir + "/readme.txt\r\n"), std::string::npos);
        auto registry = platform::SqliteRegistry::Open(store);
        EXPECT_TRUE(registry->SubKeyNames(platform::RegistryRoot::LocalMachine, platform::kUninstallKey).empty());
    }
}

// A description without what setup needs is refused in one line before anything is made: no
// installation folder would put the record and the folders at the file system's root.
TEST_F(SetupProgramTest, DescriptionWithoutWhatSetupNeedsIsRefused) {
    const std::string ini = product.dir.Read("media/Setup.ini");
    const auto with = [&](const std::string& from, const std::string& to, std::string changed = {}) {
        if (changed.empty()) changed = ini;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    const std::string path = "DefaultInstallationPath=" + product.home + "/.local/opt/Torvel/Demo";
    std::string random(2000, '\0');
    std::uint32_t x = 99;
    for (auto& b : random) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // empty: any one line about Setup.ini
    };
    const Case cases[] = {
        {"no installation folder", with(path + "\r\n", ""),
         "No installation folder ([SETUP_INFO] DefaultInstallationPath): \"Setup.ini\"\n"},
        {"no product name", with("ProductName=Demo\r\n", ""), "No product name ([GENERAL_INFO] ProductName): \"Setup.ini\"\n"},
        {"a relative folder", with(path, "DefaultInstallationPath=Torvel/Demo"),
         "The installation folder is not an absolute path ([SETUP_INFO] DefaultInstallationPath): \"Setup.ini\"\n"},
        {"an unknown variable", with(path, "DefaultInstallationPath=%Nowhere%/Demo"),
         "Unknown variable %Nowhere% ([SETUP_INFO] DefaultInstallationPath): \"Setup.ini\"\n"},
        {"a variable that refers to itself",
         with(path, "DefaultInstallationPath=/opt/%CompanyName%/Demo", with("CompanyName=Torvel", "CompanyName=%CompanyName%/x")),
         "Variable %CompanyName% refers to itself ([SETUP_INFO] DefaultInstallationPath): \"Setup.ini\"\n"},
        {"random bytes", random, ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        product.dir.Write("media/Setup.ini", c.text);
        const Outcome run = Run(product.media, "");
        EXPECT_EQ(run.exitCode, 255);
        if (!c.error.empty()) {
            EXPECT_EQ(run.err, c.error);
        } else {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(run.err.ends_with(": \"Setup.ini\"\n")) << run.err;
        }
        EXPECT_TRUE(fs::is_empty(product.home));
        EXPECT_FALSE(fs::exists(product.media + "/setup.log"));
        EXPECT_FALSE(fs::exists(product.media + "/logfiles"));
        EXPECT_FALSE(fs::exists(store));
    }
}

}  // namespace
}  // namespace kavrik::setup
