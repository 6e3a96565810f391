#include "setup/install_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "handler_fixture.h"
#include "install_fixture.h"
#include "platform/sqlite_registry.h"
#include "setupsupport/file_exception.h"

namespace kavrik::setup {
namespace {

using platform::RegistryRoot;
namespace fs = std::filesystem;

std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

class InstallJobTest : public ::testing::Test {
protected:
    testing::DemoProduct product;
    std::unique_ptr<platform::SqliteRegistry> registry = platform::SqliteRegistry::OpenInMemory();
    testing::SilentProgress progress;
    testing::FakeLibraries libraries;
    bool done = false;

    SetupDescription Run(std::chrono::milliseconds delay, bool imitation = false) {
        SetupDescription d = SetupDescription::Build(product.Host());
        if (imitation) d.variables.Set("Imitation", "Y");
        InstallJob job(d, {*registry, libraries, progress}, {product.media + "/setup.zip", delay}, [&] { done = true; });
        job.Start();
        job.Wait();
        d.WriteRecord();
        return d;
    }
};

// The whole installation; setup.log is compared with the golden file (regenerate it with
// KAVRIK_REGENERATE_GOLDEN=1).
TEST_F(InstallJobTest, InstallsTheProductAndRecordsEverything) {
    const SetupDescription d = Run(std::chrono::milliseconds(0));
    EXPECT_TRUE(done);
    const std::string appDir = d.variables.Get("AppDir", true);
    EXPECT_EQ(appDir, product.home + "/.local/opt/Torvel/Demo");
    EXPECT_EQ(progress.range, testing::kDemoRecordCount);
    EXPECT_EQ(progress.steps, testing::kDemoRecordCount);

    EXPECT_EQ(testing::TempFolder::ReadFile(appDir + "/readme.txt"), "Read me.\r\n");
    EXPECT_TRUE(fs::is_directory(appDir + "/logfiles"));
    EXPECT_TRUE(fs::is_directory(product.home + "/.local/share/demo"));
    EXPECT_EQ(fs::status(appDir + "/bin/demo").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    const std::string menu = product.home + "/.local/share/applications/Demo";
    EXPECT_EQ(testing::TempFolder::ReadFile(menu + "/Demo.desktop"),
              "[Desktop Entry]\nType=Application\nName=Demo\nExec=" + appDir + "/bin/demo --gui\nIcon=" + appDir +
                  "/demo.png\nPath=" + appDir + "\n");
    EXPECT_EQ(testing::TempFolder::ReadFile(menu + "/Website.desktop"),
              "[Desktop Entry]\nType=Link\nName=Website\nURL=https://example.org/demo\n");

    EXPECT_EQ(registry->QueryValue(RegistryRoot::CurrentUser, "Software\\Torvel\\Demo", "Count"),
              platform::RegistryValue::Dword(31));
    EXPECT_EQ(registry->QueryValue(RegistryRoot::ClassesRoot, ".hfd", "")->data, "Demo.Log");
    EXPECT_EQ(registry
                  ->QueryValue(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo",
                               "UninstallString")
                  ->AsText(),
              "\"" + appDir + "/uninstall\"");
    EXPECT_EQ(registry->QueryValue(RegistryRoot::LocalMachine, platform::kSharedDllsKey,
                                   product.home + "/.local/opt/common/Torvel/libdemo.so"),
              platform::RegistryValue::Dword(1));

    // A complete installation has no problems to list.
    EXPECT_FALSE(fs::exists(appDir + "/error.log"));

    const std::string log = product.Portable(testing::TempFolder::ReadFile(appDir + "/setup.log"));
    const std::string golden = std::string(KAVRIK_SETUP_TEST_DIR) + "/golden/full_install.setup.log";
    if (std::getenv("KAVRIK_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << log;
    }
    EXPECT_EQ(log, testing::TempFolder::ReadFile(golden));
}

TEST_F(InstallJobTest, ImitationChangesNothingAndStillTakesItsTime) {
    const auto homeBefore = Tree(product.home);
    const auto mediaBefore = Tree(product.media);
    const auto start = std::chrono::steady_clock::now();
    const SetupDescription d = Run(std::chrono::milliseconds(50), true);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(done);
    EXPECT_GE(elapsed, std::chrono::milliseconds(50) * testing::kDemoRecordCount);
    EXPECT_EQ(progress.steps, testing::kDemoRecordCount);
    EXPECT_EQ(Tree(product.home), homeBefore);
    EXPECT_EQ(Tree(product.media), mediaBefore);
    EXPECT_TRUE(registry->SubKeyNames(RegistryRoot::CurrentUser, "").empty());
    EXPECT_TRUE(registry->SubKeyNames(RegistryRoot::ClassesRoot, "").empty());
    EXPECT_TRUE(registry->SubKeyNames(RegistryRoot::LocalMachine, platform::kUninstallKey).empty());
    EXPECT_TRUE(libraries.calls.empty());
}

// A package that cannot be opened, missing or cut short (its directory is at the end), ends the
// job before any folder is made.
TEST_F(InstallJobTest, UnreadablePackageEndsTheJobBeforeAnyFolder) {
    const std::string zip = product.media + "/setup.zip";
    const std::string bytes = testing::TempFolder::ReadFile(zip);
    for (const bool truncated : {true, false}) {
        SCOPED_TRACE(truncated ? "truncated" : "missing");
        fs::remove(zip);
        if (truncated) product.dir.Write("media/setup.zip", bytes.substr(0, bytes.size() / 2));
        progress = {};
        done = false;
        SetupDescription d = SetupDescription::Build(product.Host());
        InstallJob job(d, {*registry, libraries, progress}, {zip, std::chrono::milliseconds(0)}, [&] { done = true; });
        job.Execute();
        EXPECT_TRUE(job.packageUnreadable());
        // There is no installation folder to hold the record.
        EXPECT_THROW(d.WriteRecord(), setupsupport::FileException);
        EXPECT_TRUE(done);
        EXPECT_EQ(progress.steps, 0u);
        EXPECT_FALSE(fs::exists(product.home + "/.local/opt"));
        EXPECT_TRUE(registry->SubKeyNames(RegistryRoot::CurrentUser, "").empty());
    }
}

// A stop asked for while the job runs ends it at the next record boundary: what was done is
// kept and recorded, the uninstaller is not registered.
TEST_F(InstallJobTest, StopEndsTheJobAtARecordBoundary) {
    SetupDescription d = SetupDescription::Build(product.Host());
    struct StoppingProgress final : Progress {
        InstallJob* job = nullptr;
        std::uint32_t steps = 0;
        void SetRange(std::uint32_t) override {}
        void Step() override {
            if (++steps == 3) job->RequestStop();
        }
        void SetStatus(std::string_view) override {}
    } stopping;
    InstallJob job(d, {*registry, libraries, stopping}, {product.media + "/setup.zip", std::chrono::milliseconds(0)},
                   [&] { done = true; });
    stopping.job = &job;
    job.Start();
    job.Wait();
    d.WriteRecord();
    EXPECT_TRUE(done);
    EXPECT_TRUE(job.stopped());
    EXPECT_EQ(stopping.steps, 3u);
    const std::string appDir = d.variables.Get("AppDir", true);
    EXPECT_TRUE(fs::exists(appDir + "/uninstall"));
    EXPECT_FALSE(fs::exists(appDir + "/readme.txt"));
    EXPECT_NE(testing::TempFolder::ReadFile(appDir + "/setup.log").find(appDir + "/uninstall\r\n"), std::string::npos);
    EXPECT_TRUE(registry->SubKeyNames(RegistryRoot::LocalMachine, platform::kUninstallKey).empty());
}

// The status line through the job: cleared at the start, each file's destination while it is
// installed, then the registry and shortcut phases, cleared at the end. A trial run shows only
// the phases.
TEST_F(InstallJobTest, StatusTextFollowsThePhases) {
    const SetupDescription d = Run(std::chrono::milliseconds(0));
    const std::string appDir = d.variables.Get("AppDir", true);
    EXPECT_EQ(progress.statuses, (std::vector<std::string>{
                                     "",
                                     appDir + "/bin/demo",
                                     appDir + "/uninstall",
                                     appDir + "/readme.txt",
                                     product.home + "/.local/opt/common/Torvel/libdemo.so",
                                     "Create registry keys",
                                     "Create shortcuts",
                                     "",
                                     "",
                                 }));
    progress = {};
    Run(std::chrono::milliseconds(0), true);
    EXPECT_EQ(progress.statuses, (std::vector<std::string>{"", "Create registry keys", "Create shortcuts", "", ""}));
}

// A registry store that can be read but takes no change, as a store on a read-only file.
class ReadOnlyRegistry final : public platform::Registry {
public:
    bool KeyExists(RegistryRoot root, std::string_view path) override { return store->KeyExists(root, path); }
    platform::CreateKeyResult CreateKey(RegistryRoot, std::string_view) override { return platform::CreateKeyResult::Failed; }
    bool DeleteKey(RegistryRoot, std::string_view) override { return false; }
    std::optional<platform::RegistryValue> QueryValue(RegistryRoot root, std::string_view path, std::string_view name) override {
        return store->QueryValue(root, path, name);
    }
    bool SetValue(RegistryRoot, std::string_view, std::string_view, const platform::RegistryValue&) override { return false; }
    bool DeleteValue(RegistryRoot, std::string_view, std::string_view) override { return false; }
    bool UpdateValue(RegistryRoot, std::string_view, std::string_view, const ValueChange&) override { return false; }
    std::vector<std::string> SubKeyNames(RegistryRoot root, std::string_view path) override {
        return store->SubKeyNames(root, path);
    }
    std::vector<std::string> ValueNames(RegistryRoot root, std::string_view path) override {
        return store->ValueNames(root, path);
    }
    std::unique_ptr<platform::SqliteRegistry> store = platform::SqliteRegistry::OpenInMemory();
};

// Whatever goes wrong makes the installation a failed one: each problem is listed (and in
// error.log), the uninstaller and the product record are not registered, and the record of what
// was made is written all the same.
TEST_F(InstallJobTest, ProblemsFailTheInstallation) {
    struct Case {
        const char* name;
        std::string addedFile;  // an APPLICATION_FILES record put last
        bool readOnlyStore;
        std::vector<std::string> failures;  // "@APP@" stands for AppDir
    };
    const Case cases[] = {
        {"an entry the package lacks",
         "1,nothere.txt,%AppDir%/nothere.txt,0,0",
         false,
         {"File not found in setup.zip: \"nothere.txt\""}},
        {"an entry that fails its CRC",
         "1,damaged.txt,%AppDir%/damaged.txt,0,0",
         false,
         {"Damaged in setup.zip (its data or CRC is wrong): \"damaged.txt\""}},
        {"a destination folder that cannot be made",
         "1,README.TXT,%AppDir%/readme.txt/inner.txt",
         false,
         {"Cannot create folder (Not a directory): \"@APP@/readme.txt\""}},
        {"an unknown variable",
         "1,README.TXT,%Nowhere%/x.txt",
         false,
         {"Unknown variable %Nowhere%: \"1,README.TXT,%Nowhere%/x.txt\""}},
        {"a registry store that takes no change",
         "",
         true,
         {"Cannot create key:Software\\Torvel\\Demo",
          "Cannot create value:key='Software\\Torvel\\Demo' value name='Path' value type='s' value='@APP@'",
          "Cannot create value:key='Software\\Torvel\\Demo' value name='Count' value type='d' value='1F'",
          "Cannot create value:key='Software\\Torvel\\Demo' value name='Bytes' value type='b' value='01 ff 7'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::DemoProduct demo;
        std::string ini = testing::kDemoSetupIni;
        if (!c.addedFile.empty()) ini.insert(ini.find("[SHARED_FILES]"), c.addedFile + "\r\n");
        demo.dir.Write("media/Setup.ini", ini);
        ReadOnlyRegistry readOnly;
        platform::Registry& store = c.readOnlyStore ? static_cast<platform::Registry&>(readOnly) : *registry;
        SetupDescription d = SetupDescription::Build(demo.Host());
        InstallJob job(d, {store, libraries, progress}, {demo.media + "/setup.zip", std::chrono::milliseconds(0)});
        job.Execute();
        const std::string appDir = d.variables.Get("AppDir", true);
        std::vector<std::string> expected;
        for (std::string line : c.failures) {
            if (const auto at = line.find("@APP@"); at != std::string::npos) line.replace(at, 5, appDir);
            expected.push_back(line);
        }
        EXPECT_TRUE(job.failed());
        EXPECT_EQ(job.failures(), expected);
        EXPECT_FALSE(store.KeyExists(RegistryRoot::LocalMachine, std::string(platform::kUninstallKey) + "\\Demo"));
        EXPECT_TRUE(store.SubKeyNames(RegistryRoot::LocalMachine, "SOFTWARE\\Torvel Software").empty());
        EXPECT_TRUE(fs::exists(appDir + "/readme.txt"));  // the rest was installed
        std::string errorLog;
        for (const auto& line : expected) errorLog += line + "\r\n";
        EXPECT_EQ(testing::TempFolder::ReadFile(appDir + "/error.log"), errorLog);
        const std::string log = testing::TempFolder::ReadFile(appDir + "/setup.log");
        EXPECT_NE(log.find(appDir + "/readme.txt\r\n"), std::string::npos);
        EXPECT_NE(log.find(appDir + "/error.log\r\n"), std::string::npos);
    }
}

// Undo takes back what the job made, whether it was stopped on the way or had finished (the
// user quits setup while its copying runs): the home as it was, no uninstaller registered, no
// count left on the shared library. (The shared files' folder is there already, as on a real
// system: setup records only the last level of a file's folder it makes.)
TEST_F(InstallJobTest, UndoTakesBackEverythingTheJobMade) {
    fs::create_directories(product.home + "/.local/opt/common");
    const auto homeBefore = Tree(product.home);
    for (const std::uint32_t stopAt : {3u, 0u}) {
        SCOPED_TRACE(stopAt == 0 ? "finished" : "stopped");
        SetupDescription d = SetupDescription::Build(product.Host());
        struct StoppingProgress final : Progress {
            InstallJob* job = nullptr;
            std::uint32_t stopAt = 0, steps = 0;
            void SetRange(std::uint32_t) override {}
            void Step() override {
                if (++steps == stopAt) job->RequestStop();
            }
            void SetStatus(std::string_view) override {}
        } stopping;
        stopping.stopAt = stopAt;
        InstallJob job(d, {*registry, libraries, stopping}, {product.media + "/setup.zip", std::chrono::milliseconds(0)});
        stopping.job = &job;
        job.Execute();
        EXPECT_EQ(job.stopped(), stopAt != 0);
        EXPECT_NE(Tree(product.home), homeBefore);
        EXPECT_EQ(job.Undo(), std::vector<std::string>{});
        d.WriteRecord();  // nothing left to write
        EXPECT_EQ(Tree(product.home), homeBefore);
        EXPECT_TRUE(registry->SubKeyNames(RegistryRoot::LocalMachine, platform::kUninstallKey).empty());
        EXPECT_TRUE(registry->ValueNames(RegistryRoot::LocalMachine, platform::kSharedDllsKey).empty());
        EXPECT_FALSE(registry->KeyExists(RegistryRoot::CurrentUser, "Software\\Torvel\\Demo"));
    }
}

// Hold keeps the job at the next record boundary until it is let go or stopped.
TEST_F(InstallJobTest, HeldJobWaitsAtARecordBoundary) {
    SetupDescription d = SetupDescription::Build(product.Host());
    InstallJob job(d, {*registry, libraries, progress}, {product.media + "/setup.zip", std::chrono::milliseconds(0)},
                   [&] { done = true; });
    job.Hold(true);
    job.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    EXPECT_EQ(progress.steps, 0u);
    job.Hold(false);
    job.Wait();
    EXPECT_TRUE(done);
    EXPECT_FALSE(job.stopped());
    EXPECT_EQ(progress.steps, testing::kDemoRecordCount);
}

// A stop that comes while the last record is applied is not lost: the job ends as stopped,
// without registering the uninstaller.
TEST_F(InstallJobTest, StopDuringTheLastRecordStillStops) {
    std::string ini = testing::kDemoSetupIni;
    ini.erase(ini.find("[SYSTEM_FOLDERS]"));  // the shared library is the last record
    product.dir.Write("media/Setup.ini", ini);
    SetupDescription d = SetupDescription::Build(product.Host());
    struct StoppingProgress final : Progress {
        InstallJob* job = nullptr;
        std::uint32_t range = 0, steps = 0;
        void SetRange(std::uint32_t total) override { range = total; }
        void Step() override {
            if (++steps == range) job->RequestStop();
        }
        void SetStatus(std::string_view) override {}
    } stopping;
    InstallJob job(d, {*registry, libraries, stopping}, {product.media + "/setup.zip", std::chrono::milliseconds(0)});
    stopping.job = &job;
    job.Execute();
    EXPECT_EQ(stopping.steps, 5u);
    EXPECT_TRUE(job.stopped());
    EXPECT_FALSE(job.failed());
    EXPECT_TRUE(registry->SubKeyNames(RegistryRoot::LocalMachine, platform::kUninstallKey).empty());
}

// An installation folder that is not an absolute path would put the record and error.log at the
// root or in the current folder: the job refuses it before anything is made.
TEST_F(InstallJobTest, RelativeInstallationFolderMakesNothing) {
    for (const char* folder : {"", "Torvel/Demo"}) {
        SCOPED_TRACE(folder);
        SetupDescription d = SetupDescription::Build(product.Host());
        d.variables.Set("AppDir", folder);
        InstallJob job(d, {*registry, libraries, progress}, {product.media + "/setup.zip", std::chrono::milliseconds(0)});
        job.Execute();
        EXPECT_EQ(job.failures(), std::vector<std::string>{std::string(InstallJob::kNotAbsolute) + ": \"" + folder + "\""});
        EXPECT_EQ(d.record, nullptr);
        EXPECT_TRUE(fs::is_empty(product.home));
        EXPECT_EQ(progress.steps, 0u);
    }
}

// A reinstallation into the same folder makes no folder of its own; the new record still lists
// the folders the first one made, so that removal takes them.
TEST_F(InstallJobTest, ReinstallationKeepsTheFoldersOfTheFirst) {
    const auto folders = [](const std::string& log, const char* section) {
        const auto from = log.find(std::string("[") + section + "]");
        return log.substr(from, log.find('[', from + 1) - from);
    };
    const SetupDescription first = Run(std::chrono::milliseconds(0));
    const std::string appDir = first.variables.Get("AppDir", true);
    const std::string firstLog = testing::TempFolder::ReadFile(appDir + "/setup.log");
    // A copy killed before it was renamed into place is gone after the next run.
    product.dir.Write("home/.local/opt/Torvel/Demo/.readme.txt.Zz9Yx8", std::string(4096, 'x'));
    Run(std::chrono::milliseconds(0));
    const std::string secondLog = testing::TempFolder::ReadFile(appDir + "/setup.log");
    for (const char* section : {"APPDIR", "APPFOLDERS"}) EXPECT_EQ(folders(secondLog, section), folders(firstLog, section));
    EXPECT_FALSE(fs::exists(appDir + "/.readme.txt.Zz9Yx8"));
}

}  // namespace
}  // namespace kavrik::setup
