#include "setup/install_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    EXPECT_FALSE(fs::exists(appDir + "/damaged.txt"));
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

    // The damaged entry failed silently: file problems never reach error.log.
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
                                     appDir + "/damaged.txt",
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

}  // namespace
}  // namespace kavrik::setup
