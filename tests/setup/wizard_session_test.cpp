// Whole runs of the wizard, clicked through as a user would: what a finished run installs,
// what leaving it installs, the splash, the background window, the check for an earlier
// installation and the restart question.
#include <unistd.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/desktop_open.h"
#include "platform/library_call.h"
#include "platform/process_launcher.h"
#include "setup/command_codes.h"
#include "setup/headless_setup.h"
#include "setup/setup_sequence.h"
#include "setup/wizard/background_window.h"
#include "setup/wizard/splash_window.h"
#include "setup/wizard/wizard_session.h"
#include "setup/wizard/wizard_window.h"
#include "setupsupport/file_exception.h"
#include "wizard_fixture.h"

namespace kavrik::setup::wizard {
namespace {

namespace fs = std::filesystem;
using testing::Robot;

// Starts nothing; a watched program (the readme's viewer) "runs" for a moment on the watcher's
// thread when `viewerRuns` is set.
struct NoLauncher final : platform::ProcessLauncher {
    struct Viewer final : platform::StartedProcess {
        void Wait() override { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
    };
    std::vector<std::string> started;
    bool viewerRuns = false;
    bool Start(const std::string& program, const std::vector<std::string>&, const std::string&) override {
        started.push_back(program);
        return true;
    }
    std::unique_ptr<platform::StartedProcess> StartWatched(const std::string& program, const std::vector<std::string>& arguments,
                                                           const std::string&) override {
        started.push_back(program + " " + arguments.back());
        if (!viewerRuns) return nullptr;
        return std::make_unique<Viewer>();
    }
};

// Everything under `root` as relative path -> content ("/" for a folder), the product folder
// written as @ROOT@.
std::map<std::string, std::string> Tree(const testing::DemoProduct& product, const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        tree[relative] = entry.is_directory() ? "/" : product.Portable(testing::TempFolder::ReadFile(entry.path()));
    }
    return tree;
}

// Every key and value of the store, the product folder written as @ROOT@.
std::string RegistryDump(const testing::DemoProduct& product, platform::Registry& registry) {
    std::string dump;
    std::function<void(platform::RegistryRoot, const std::string&)> walk = [&](platform::RegistryRoot root,
                                                                               const std::string& path) {
        dump += std::string(platform::RootName(root)) + "\\" + path + "\n";
        for (const auto& name : registry.ValueNames(root, path)) {
            const auto value = registry.QueryValue(root, path, name);
            dump += "  " + name + "=" + std::to_string(static_cast<int>(value->type)) + ":" + value->data + "\n";
        }
        for (const auto& sub : registry.SubKeyNames(root, path)) walk(root, path.empty() ? sub : path + "\\" + sub);
    };
    for (const auto root : {platform::RegistryRoot::ClassesRoot, platform::RegistryRoot::CurrentUser,
                            platform::RegistryRoot::LocalMachine, platform::RegistryRoot::Users}) {
        walk(root, "");
    }
    return product.Portable(dump);
}

class WizardSessionTest : public ::testing::Test {
protected:
    SetupDescription& Build() {
        description_.emplace(SetupDescription::Build(product.Host()));
        context_.emplace(PageContext{*description_,
                                     *registry,
                                     libraries,
                                     freeSpace,
                                     browser,
                                     {product.media + "/setup.zip", std::chrono::milliseconds(recordDelay)}});
        return *description_;
    }
    int Run() {
        if (!description_) Build();
        const int exitCode =
            RunWizardSession({*context_, boxes, launcher, os, [this] { ++restarts; }, std::chrono::milliseconds(splashTime)});
        description_->WriteRecord();
        return exitCode;
    }
    Robot& ClickThroughTo(Robot& robot, int lastPage) {
        robot.Ignore("page8");
        for (int page = 0; page <= lastPage; ++page) {
            if (page != 8) robot.Then("page" + std::to_string(page), Robot::Click(page == 2 ? 6 : page == 9 ? 1018 : 1003));
        }
        return robot;
    }

    testing::WizardProduct product;
    std::string store = product.dir / "registry.sqlite3";
    std::unique_ptr<platform::Registry> registry = platform::SqliteRegistry::Open(store);
    platform::ChildProcessLibraryCaller libraries;
    testing::FakeFreeSpace freeSpace;
    testing::FakeBrowser browser;
    testing::FakeBoxes boxes;
    NoLauncher launcher;
    setupsupport::OsVersion os{6, 1, 0, setupsupport::OsVersion::kPlatformLinux};
    int restarts = 0;
    int recordDelay = 0;
    int splashTime = 2000;
    std::optional<SetupDescription> description_;
    std::optional<PageContext> context_;
};

TEST_F(WizardSessionTest, ClickedThroughInstallsAsTheSilentRunDoes) {
    // The silent run of the same product, from the folder that holds the package.
    testing::DemoProduct silent;
    const std::string silentStore = silent.dir / "registry.sqlite3";
    platform::Environment env = silent.Env();
    env.variables["SETUP_REGISTRY"] = silentStore;
    std::FILE* out = std::tmpfile();
    const fs::path before = fs::current_path();
    fs::current_path(silent.media);
    const int silentExit = RunHeadless({silent.media, env, out, out, {}}, {});
    fs::current_path(before);
    std::fclose(out);
    ASSERT_EQ(silentExit, 0);

    Robot robot;
    ClickThroughTo(robot, 3);
    robot.Then("page4", [](QWidget& page) {
        QTest::keyClicks(page.findChild<QLineEdit*>("1005"), "A. User");
        Robot::ClickOn(page, 1003);
    });
    robot.Then("page5", Robot::Click(1003)).Then("page6", Robot::Click(1003)).Then("page7", Robot::Click(1003));
    robot.Ignore("page8").Then("page9", Robot::Click(1018));
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(boxes.shown, std::vector<std::string>{});

    EXPECT_EQ(Tree(product, product.home), Tree(silent, silent.home));
    EXPECT_TRUE(fs::exists(product.home + "/.local/opt/Torvel/Demo/setup.log"));
    EXPECT_TRUE(fs::exists(product.home + "/.local/share/applications/Demo/Demo.desktop"));
    auto silentRegistry = platform::SqliteRegistry::Open(silentStore);
    EXPECT_EQ(RegistryDump(product, *registry), RegistryDump(silent, *silentRegistry));
    EXPECT_TRUE(launcher.started.empty());
}

// Back and Next walk the enabled pages in both directions; pages switched off are skipped.
TEST_F(WizardSessionTest, BackAndNextWalkTheEnabledPages) {
    for (const char* page : {"LicenseDialog=Y", "ReadmeDialog=Y", "UserInfoDialog=Y"}) {
        product.ReplaceInIni(page, std::string(page, std::strlen(page) - 1) + "N");
    }
    Build();
    Robot robot;
    robot.Then("page0", Robot::Click(1003)).Then("page1", Robot::Click(1000)).Then("page0", Robot::Click(1003));
    robot.Then("page1", Robot::Click(1003)).Then("page5", Robot::Click(1000)).Then("page1", Robot::Click(1003));
    robot.Then("page5", Robot::Click(1003)).Then("page6", Robot::Click(1000)).Then("page5", Robot::Click(2));
    robot.Then("exitSetup", Robot::Click(1001));
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(robot.finished());
}

// Without any page before it, copying starts at once and Finish is the only question.
TEST_F(WizardSessionTest, NoPagesBeforeCopying) {
    for (const char* page : {"LanguageDialog=Y", "WelcomeDialog=Y", "LicenseDialog=Y", "ReadmeDialog=Y", "UserInfoDialog=Y",
                             "TargetDirectoryDialog=Y", "ProgramGroupDialog=Y", "StartDialog=Y"}) {
        product.ReplaceInIni(page, std::string(page, std::strlen(page) - 1) + "N");
    }
    Build();
    Robot robot;
    robot.Ignore("page8").Then("page9", Robot::Click(1018));
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(robot.finished());
    EXPECT_TRUE(fs::exists(product.home + "/.local/opt/Torvel/Demo/setup.log"));
}

// Leaving before the copying page installs nothing at all.
TEST_F(WizardSessionTest, ExitSetupOnAnyPageInstallsNothing) {
    const std::string emptyStore = RegistryDump(product, *registry);
    for (int page = 0; page <= 7; ++page) {
        Build();
        Robot robot;
        ClickThroughTo(robot, page - 1);
        robot.Then("page" + std::to_string(page), Robot::Click(page == 2 ? 7 : 2));
        robot.Then("exitSetup", Robot::Click(1001));
        EXPECT_EQ(Run(), 0) << page;
        EXPECT_TRUE(robot.finished()) << page;
        EXPECT_TRUE(fs::is_empty(product.home)) << page;
        EXPECT_EQ(RegistryDump(product, *registry), emptyStore) << page;
    }
}

// Leaving while copying (Escape, then Exit Setup) stops the job and takes back what it made, as
// the question says: nothing stays installed. (A job that had finished is taken back as well:
// see InstallJobTest.UndoTakesBackEverythingTheJobMade.)
TEST_F(WizardSessionTest, ExitSetupWhileCopyingInstallsNothing) {
    const std::string emptyStore = RegistryDump(product, *registry);
    recordDelay = 300;
    Build();
    Robot robot;
    ClickThroughTo(robot, 7);
    robot.Then("page8",
               [](QWidget& page) { QTimer::singleShot(400, &page, [&page] { QTest::keyClick(&page, Qt::Key_Escape); }); });
    robot.Then("exitSetup", Robot::Click(1001));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(robot.finished());
    EXPECT_LT(clock.elapsed(), 14 * 300);
    EXPECT_TRUE(fs::is_empty(product.home));
    EXPECT_EQ(RegistryDump(product, *registry), emptyStore);
}

// While Exit Setup is asked the job waits; Resume lets it go on to the Finish page.
TEST_F(WizardSessionTest, ResumeAfterExitSetupFinishesTheInstallation) {
    recordDelay = 20;
    Build();
    Robot robot;
    ClickThroughTo(robot, 7);
    robot.Then("page8", Robot::Click(2));
    robot.Then("exitSetup", [this](QWidget& dialog) {
        QTest::qWait(500);
        EXPECT_FALSE(fs::exists(product.home + "/.local/opt/Torvel/Demo/uninstall"));
        Robot::ClickOn(dialog, 1000);
    });
    robot.Then("page9", Robot::Click(1018));
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(robot.finished());
    EXPECT_TRUE(fs::exists(product.home + "/.local/opt/Torvel/Demo/uninstall"));
    EXPECT_TRUE(registry->KeyExists(platform::RegistryRoot::LocalMachine,
                                    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo"));
}

// A package that cannot be read ends setup with its report instead of a Finish page.
TEST_F(WizardSessionTest, UnreadablePackageIsReported) {
    product.dir.Write("media/setup.zip", "not a zip");
    Robot robot;
    ClickThroughTo(robot, 8);
    try {
        Run();
        ADD_FAILURE() << "no exception";
    } catch (const setupsupport::FileException& e) {
        EXPECT_EQ(e.ReportText(), "File not found: \"setup.zip\"");
    }
    EXPECT_EQ(robot.seen.front(), "page0");
}

TEST_F(WizardSessionTest, SplashShowsItsBitmapBeforeTheFirstPage) {
    product.ReplaceInIni("SplashWindow=N", "SplashWindow=Y");
    product.AddToIni("SPLASH_WINDOW", "Bitmap_Pathname=%SetupDir%/splash.bmp\r\n");
    for (const bool present : {false, true}) {
        if (present) {
            QImage bitmap(120, 80, QImage::Format_RGB32);
            bitmap.fill(Qt::darkGreen);
            ASSERT_TRUE(bitmap.save(QString::fromStdString(product.media + "/splash.bmp")));
        }
        splashTime = present ? 300 : 60000;
        Build();
        Robot robot;
        bool splashShown = false;
        robot.Then("page0", [&](QWidget& page) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* splash = dynamic_cast<SplashWindow*>(window)) {
                    EXPECT_EQ(splash->size(), QSize(120, 80));
                    splashShown = true;
                    EXPECT_FALSE(splash->isVisible());
                }
            }
            Robot::ClickOn(page, 2);
        });
        robot.Then("exitSetup", Robot::Click(1001));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(splashShown, present);
        if (present) {
            EXPECT_GE(clock.elapsed(), 300);
        } else {
            EXPECT_LT(clock.elapsed(), 10000);
        }
    }
}

// The pages stand over the full-screen background window with its picture; without it they
// stand alone.
TEST_F(WizardSessionTest, BackgroundWindowUnderThePages) {
    product.ReplaceInIni("SetupWindow=Y", "SetupWindow=N");
    Build();
    Robot robot;
    robot.Then("page0", [](QWidget& page) {
        EXPECT_FALSE(page.parentWidget()->isVisible());
        Robot::ClickOn(page, 2);
    });
    robot.Then("exitSetup", Robot::Click(1001));
    EXPECT_EQ(Run(), 0);

    product.ReplaceInIni("SetupWindow=N", "SetupWindow=Y");
    Build();
    robot.Then("page0", [](QWidget& page) {
        auto* background = dynamic_cast<BackgroundWindow*>(page.parentWidget());
        ASSERT_NE(background, nullptr);
        EXPECT_TRUE(background->isVisible());
        EXPECT_TRUE(background->isFullScreen());
        EXPECT_EQ(background->windowTitle(), "Demo Setup");
        EXPECT_EQ(background->picture().size(), background->size());
        // ColorFrom 800000 is a dark blue in the flat upper sixth.
        EXPECT_EQ(QColor(background->picture().pixel(background->width() - 1, background->height() / 12)), QColor(0, 0, 128));
        Robot::ClickOn(page, 2);
    });
    robot.Then("exitSetup", Robot::Click(1001));
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(robot.finished());
}

// The Finish page's choices: the readme opens with the desktop's opener and, once its viewer
// is closed (a message from the watcher's thread), the application starts. A trial run
// ignores them and changes nothing.
TEST_F(WizardSessionTest, FinishChoicesAfterTheCopying) {
    product.AddToIni("FINISH_DIALOG",
                     "Show_ViewReadme_CheckBox=1\r\nShow_ViewReadme_Checked=1\r\nReadme_Pathname=%AppDir%/readme.txt\r\n"
                     "Show_RunApplication_CheckBox=1\r\nApplication_Pathname=%AppDir%/bin/demo\r\n");
    launcher.viewerRuns = true;
    const std::string emptyStore = RegistryDump(product, *registry);
    for (const bool trial : {true, false}) {
        launcher.started.clear();
        Build();
        if (trial) description_->variables.Set("Imitation", "Y");
        Robot robot;
        ClickThroughTo(robot, 8);
        robot.Then("page9", [](QWidget& page) {
            Robot::ClickOn(page, 1021);
            Robot::ClickOn(page, 1018);
        });
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(robot.finished());
        const std::string appDir = product.home + "/.local/opt/Torvel/Demo";
        if (trial) {
            EXPECT_TRUE(launcher.started.empty());
            EXPECT_TRUE(fs::is_empty(product.home));
            EXPECT_EQ(RegistryDump(product, *registry), emptyStore);
        } else {
            EXPECT_EQ(launcher.started, (std::vector<std::string>{platform::DesktopOpenerProgram() + " " + appDir + "/readme.txt",
                                                                  appDir + "/bin/demo"}));
        }
    }
}

// An earlier installation of this version: No installs over it in its folder, Cancel ends
// setup before any page, Yes starts its uninstaller and ends setup.
TEST_F(WizardSessionTest, EarlierInstallationIsAskedAbout) {
    const std::string key = "SOFTWARE\\Torvel Software\\Packrim\\UserData\\Torvel\\Demo\\1.0";
    registry->CreateKey(platform::RegistryRoot::LocalMachine, key);
    registry->SetValue(platform::RegistryRoot::LocalMachine, key, "AppDir", platform::RegistryValue::Text("/srv/Old", true));
    Build();
    Robot robot;
    robot.Then("reinstall", Robot::Click(1060));
    robot.Then("page0", Robot::Click(2)).Then("exitSetup", Robot::Click(1001));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(description_->variables.Get("AppDir"), "/srv/Old");
    Build();
    robot.Then("reinstall", Robot::Click(1056));
    EXPECT_EQ(Run(), 0);
    registry->CreateKey(platform::RegistryRoot::LocalMachine, std::string(platform::kUninstallKey) + "\\Demo");
    registry->SetValue(platform::RegistryRoot::LocalMachine, std::string(platform::kUninstallKey) + "\\Demo", "UninstallString",
                       platform::RegistryValue::Text("\"/srv/Old/uninstall\"", true));
    Build();
    robot.Then("reinstall", Robot::Click(1059));
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(robot.seen, (std::vector<std::string>{"reinstall", "page0", "exitSetup", "reinstall", "reinstall"}));
    EXPECT_EQ(launcher.started, std::vector<std::string>{"/srv/Old/uninstall"});
    EXPECT_TRUE(boxes.shown.empty());
}

// Nothing here ever waits for a restart; with the flag forced the question is asked and Yes
// asks for the restart.
TEST_F(WizardSessionTest, RestartQuestion) {
    Build();
    for (const bool yes : {false, true}) {
        boxes.shown.clear();
        boxes.yes = yes;
        WizardWindow window(*context_, boxes, [this] { ++restarts; });
        SetupSequence sequence(*description_, {window, launcher, os});
        description_->rebootNeeded = true;
        sequence.Send(kSetupEnd);
        EXPECT_EQ(sequence.HandlePosted(), 0);
        EXPECT_EQ(boxes.shown, std::vector<std::string>{"ask Restart: Restart now?"});
        EXPECT_EQ(restarts, yes ? 1 : 0);
    }
}

}  // namespace
}  // namespace kavrik::setup::wizard
