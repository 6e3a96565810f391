/*
 * Tests CheckReinstall against an in-memory SQLite registry, a fake process launcher and a prompt
 * callback that returns a fixed answer. A test may seed an earlier installation with
 * EarlierInstallation, then call Check, which counts how often the question is asked and collects
 * each reported error. Results are read from the returned outcome, the variable table and the
 * launcher's record of starts. The product key spells out the same company, product and version
 * that SetUp puts in the variable table.
 */
#include "setup/reinstall_check.h"

#include <gtest/gtest.h>

#include "platform/sqlite_registry.h"
#include "setup/registry_handler.h"

namespace kavrik::setup {
namespace {

using platform::RegistryRoot;
using platform::RegistryValue;

// Records each Start as "program|first argument|working folder" and returns works, so a test can
// make starting the uninstaller fail; StartWatched hands back no process.
struct FakeLauncher final : platform::ProcessLauncher {
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& workingFolder) override {
        // arguments.at(0) throws std::out_of_range on an empty list, so every start must carry at
        // least one argument; the Yes test expects it to be the program path itself.
        started.push_back(program + "|" + arguments.at(0) + "|" + workingFolder);
        return works;
    }
    std::unique_ptr<platform::StartedProcess> StartWatched(const std::string&, const std::vector<std::string>&,
                                                           const std::string&) override {
        return nullptr;
    }
    bool works = true;
    std::vector<std::string> started;
};

class ReinstallCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        v.Set("CompanyName", "Torvel");
        v.Set("ProductName", "Demo");
        v.Set("ProductVersion", "1.0");
        v.Set("AppDir", "/default/Demo");
        v.Set("DefaultInstallationPath", "/default/Demo");
        v.Set("OutputProgramGroup", "Demo");
        // The %ProductName% here is expected back expanded, as "Cannot remove Demo", when the
        // uninstaller cannot be started.
        v.Set("ReinstallDialogError1", "Cannot remove %ProductName%");
    }
    // Without withAppDir the product key still exists, with only AppShortcutFolder, so the No
    // answer has no folder to take.
    void EarlierInstallation(bool withAppDir) {
        registry->CreateKey(RegistryRoot::LocalMachine, product);
        if (withAppDir) registry->SetValue(RegistryRoot::LocalMachine, product, "AppDir", RegistryValue::Text("/old/Demo", true));
        registry->SetValue(RegistryRoot::LocalMachine, product, "AppShortcutFolder", RegistryValue::Text("Old Group", true));
        registry->CreateKey(RegistryRoot::LocalMachine, uninstall);
        // The stored command is quoted; the launcher later sees it unquoted, with its parent
        // "/old/Demo" as working folder.
        registry->SetValue(RegistryRoot::LocalMachine, uninstall, "UninstallString",
                           RegistryValue::Text("\"/old/Demo/uninstall\"", true));
    }
    // asked is reset on each call so it counts prompts for this Check only; errors is not reset
    // and gathers reports across calls.
    ReinstallOutcome Check(int answer) {
        asked = 0;
        return CheckReinstall(v, {*registry, launcher,
                                  [&] {
                                      ++asked;
                                      return answer;
                                  },
                                  [&](std::string_view text) { errors.emplace_back(text); }});
    }

    const std::string product = std::string(kProductRecordKey) + "Torvel\\Demo\\1.0";
    const std::string uninstall = std::string(platform::kUninstallKey) + "\\Demo";
    // A fresh in-memory store per test, since gtest builds a new fixture for each test.
    std::unique_ptr<platform::SqliteRegistry> registry = platform::SqliteRegistry::OpenInMemory();
    FakeLauncher launcher;
    VariableTable v;
    int asked = 0;
    std::vector<std::string> errors;
};

TEST_F(ReinstallCheckTest, NoEarlierInstallationAsksNothing) {
    // Even a Cancel answer is never consulted when no earlier installation is recorded.
    EXPECT_EQ(Check(kReinstallCancel), ReinstallOutcome::ContinueSetup);
    EXPECT_EQ(asked, 0);
}

TEST_F(ReinstallCheckTest, YesStartsTheUninstallerAndEnds) {
    EarlierInstallation(true);
    EXPECT_EQ(Check(kReinstallYes), ReinstallOutcome::EndSetup);
    EXPECT_EQ(launcher.started, (std::vector<std::string>{"/old/Demo/uninstall|/old/Demo/uninstall|/old/Demo"}));

    // Second Check on the same records: with the start failing, the error goes through the
    // callback and setup continues instead of ending.
    launcher.works = false;
    EXPECT_EQ(Check(kReinstallYes), ReinstallOutcome::ContinueSetup);
    EXPECT_EQ(errors, (std::vector<std::string>{"Cannot remove Demo"}));
}

TEST_F(ReinstallCheckTest, NoTakesTheEarlierFolders) {
    EarlierInstallation(true);
    EXPECT_EQ(Check(kReinstallNo), ReinstallOutcome::ContinueSetup);
    EXPECT_EQ(v.Get("AppDir"), "/old/Demo");
    EXPECT_EQ(v.Get("DefaultInstallationPath"), "/old/Demo");
    EXPECT_EQ(v.Get("OutputProgramGroup"), "Old Group");
    EXPECT_EQ(v.Get("DefaultShortcutFolderName"), "Old Group");
    EXPECT_TRUE(launcher.started.empty());
}

TEST_F(ReinstallCheckTest, NoWithoutAppDirAndTooLongTextsKeepTheDefault) {
    EarlierInstallation(false);
    EXPECT_EQ(Check(kReinstallNo), ReinstallOutcome::ContinueSetup);
    EXPECT_EQ(v.Get("AppDir"), "/default/Demo");
    // 300 characters is past the read limit, so the default AppDir from the first Check survives.
    registry->SetValue(RegistryRoot::LocalMachine, product, "AppDir", RegistryValue::Text(std::string(300, 'x'), true));
    Check(kReinstallNo);
    EXPECT_EQ(v.Get("AppDir"), "/default/Demo");
}

// Texts are read into 260 bytes with their terminating zero: 259 characters fit, 260 do not.
TEST_F(ReinstallCheckTest, TextsUpTo259CharactersAreRead) {
    EarlierInstallation(false);
    // 1 + 258 = 259 characters, which fits; tooLong is 1 + 259 = 260, which does not.
    const std::string fits = "/" + std::string(258, 'f');
    const std::string tooLong = "/" + std::string(259, 'g');
    struct Case {
        RegistryValue stored;
        std::string appDir;
    };
    // A too-long text is rejected whichever flag it is stored with.
    const Case cases[] = {
        {RegistryValue::Text(tooLong, true), "/default/Demo"},
        {RegistryValue::Text(tooLong, false), "/default/Demo"},
        {RegistryValue::Text(fits, true), fits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.data.size());
        // AppDir is reset for each case so that a value accepted in an earlier case cannot hide a
        // rejection.
        v.Set("AppDir", "/default/Demo");
        registry->SetValue(RegistryRoot::LocalMachine, product, "AppDir", c.stored);
        Check(kReinstallNo);
        EXPECT_EQ(v.Get("AppDir"), c.appDir);
    }

    // The same limit for the uninstall command: a quoted path of 259 characters starts.
    const std::string program = "/" + std::string(256, 'u');
    // The quoted command is 1 + 1 + 256 + 1 = 259 characters and starts; one more 'u' gives 260,
    // and the Check that follows continues setup.
    registry->SetValue(RegistryRoot::LocalMachine, uninstall, "UninstallString",
                       RegistryValue::Text("\"" + program + "\"", true));
    EXPECT_EQ(Check(kReinstallYes), ReinstallOutcome::EndSetup);
    registry->SetValue(RegistryRoot::LocalMachine, uninstall, "UninstallString",
                       RegistryValue::Text("\"" + program + "u\"", true));
    EXPECT_EQ(Check(kReinstallYes), ReinstallOutcome::ContinueSetup);
    // Only the first, fitting command reached the launcher.
    EXPECT_EQ(launcher.started.size(), 1u);
}

// Cancel is asked exactly once and ends setup without starting the uninstaller.
TEST_F(ReinstallCheckTest, CancelEnds) {
    EarlierInstallation(true);
    EXPECT_EQ(Check(kReinstallCancel), ReinstallOutcome::EndSetup);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(launcher.started.empty());
}

}  // namespace
}  // namespace kavrik::setup
