// The uninstaller's three process modes as real processes: the launcher, the worker it starts
// from a temporary copy, and the unregistration process the worker starts.
#include "uninstall/process_modes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"
#include "record_fixture.h"
#include "uninstall/process_wait.h"
#include "uninstall/unattended.h"

namespace kavrik::uninstall {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;

constexpr const char* kSections =
    "Shared program files...\nStandard program files...\nFolder items...\nProgram folders...\n"
    "Program directories...\nProgram registry entries...\n";

// An installed product: the uninstaller in its folder, a program, a library registered for
// the unregistration, and a record listing all of them.
class ProcessModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp);
        fs::copy_file(KAVRIK_UNINSTALL_PROGRAM, uninstaller);
        fs::copy_file(KAVRIK_UNREG_LIBRARY, library);
        inst.File("app/bin/program", "#!/bin/sh\n");
        sections.appFiles = {uninstaller, library, inst.app + "/bin/program", inst.app + "/setup.log"};
        sections.appDir = {inst.app + "/bin", inst.app};
        sections.dlls = {library, inst.app + "/missing.so", library};
        inst.WriteRecord(sections);
    }
    std::map<std::string, std::string> Env(bool answer = true) const {
        std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"},
                                               {"HOME", inst.dir / "home"},
                                               {"TMPDIR", tmp},
                                               {"SETUP_REGISTRY", inst.dir / "registry.sqlite3"},
                                               {"KAVRIK_UNREG_MARK", mark}};
        if (answer) env["KAVRIK_UNINSTALL_ANSWER"] = "yes";
        return env;
    }
    std::vector<std::string> TemporaryCopies() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp)) names.push_back(entry.path().filename().string());
        return names;
    }

    testing::Installation inst;
    testing::RecordSections sections;
    std::string tmp = inst.dir / "tmp";
    std::string mark = inst.dir / "mark";
    std::string uninstaller = inst.app + "/uninstall";
    std::string library = inst.app + "/libplugin.so";
};

TEST(ProcessModeTest, ChosenByTheArgumentCount) {
    EXPECT_EQ(ModeForArgumentCount(1), ProcessMode::Launcher);
    EXPECT_EQ(ModeForArgumentCount(2), ProcessMode::Unregistration);
    EXPECT_EQ(ModeForArgumentCount(3), ProcessMode::Launcher);
    EXPECT_EQ(ModeForArgumentCount(4), ProcessMode::Worker);
    EXPECT_EQ(ModeForArgumentCount(7), ProcessMode::Worker);
}

TEST(ProcessModeTest, WorkerCommandLineRoundTrip) {
    const WorkerArguments sent{"/tmp/DelAbc123", 4711, "/opt/Kavrik/KAVRIK/uninstall", "/opt/Kavrik/KAVRIK/"};
    const auto line = WorkerCommandLine(sent);
    ASSERT_EQ(line.size(), 4u);
    const auto got = ParseWorkerArguments(line);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->copyPath, sent.copyPath);
    EXPECT_EQ(got->launcher, 4711);
    EXPECT_EQ(got->programPath, sent.programPath);
    EXPECT_EQ(got->appFolder, sent.appFolder);
    for (const char* pid : {"", "0", "-5", "12x", "x"}) {
        EXPECT_FALSE(ParseWorkerArguments(std::vector<std::string>{"a", pid, "b", "c/"})) << pid;
    }
}

// The registered command: the launcher ends at once with -1, its copy runs as the worker and
// removes everything, its own file in the application folder included, and the temporary copy
// is gone afterwards.
TEST_F(ProcessModesTest, LauncherStartsTheWorkerFromATemporaryCopy) {
    const ProcessOutcome run = testing::RunToTheEnd({uninstaller}, Env(), inst.dir);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.leftBehind, std::vector<int>{0}) << run.err;
    EXPECT_EQ(run.out, std::string(kSections) + "Uninstall successfully completed.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(inst.app));
    EXPECT_TRUE(TemporaryCopies().empty());
    // Both listings of the library were unregistered; the missing one was passed over.
    EXPECT_EQ(inst.dir.Read("mark"), "unregistered\nunregistered\n");
}

// The worker touches nothing while the process it was given is running.
TEST_F(ProcessModesTest, WorkerWaitsForTheLauncher) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t launcher = testing::SpawnWith({"/bin/sleep", "30"}, Env());
    const std::string copy = tmp + "/DelTest01";
    fs::copy_file(KAVRIK_UNINSTALL_PROGRAM, copy);
    const pid_t worker = testing::SpawnWith(WorkerCommandLine({copy, launcher, uninstaller, inst.AppFolder()}), Env(),
                                            inst.dir / "out", inst.dir / "err");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(fs::exists(uninstaller));
    EXPECT_TRUE(fs::exists(copy));
    int status = 0;
    EXPECT_EQ(waitpid(worker, &status, WNOHANG), 0);  // still waiting
    kill(launcher, SIGTERM);
    waitpid(launcher, &status, 0);
    const ProcessOutcome run = testing::WaitForAll(worker, inst.dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(inst.app));
    EXPECT_FALSE(fs::exists(copy));
}

// A worker killed with SIGKILL cannot delete its copy; the next start of the uninstaller does.
TEST_F(ProcessModesTest, CopyOfAKilledWorkerGoesAtTheNextStart) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t launcher = testing::SpawnWith({"/bin/sleep", "30"}, Env());
    const std::string copy = tmp + "/DelKill01";
    fs::copy_file(KAVRIK_UNINSTALL_PROGRAM, copy);
    fs::permissions(copy, fs::perms(0700));
    const pid_t worker = testing::SpawnWith(WorkerCommandLine({copy, launcher, uninstaller, inst.AppFolder()}), Env());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    kill(worker, SIGKILL);
    waitpid(worker, &status, 0);
    kill(launcher, SIGTERM);
    waitpid(launcher, &status, 0);
    ASSERT_TRUE(fs::exists(copy));
    // Some time later (a copy of a moment ago may still be on its way to its worker).
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, copy.c_str(), times, 0);
    const ProcessOutcome run = testing::RunToTheEnd({uninstaller}, Env(), inst.dir);
    EXPECT_EQ(run.leftBehind, std::vector<int>{0}) << run.err;
    EXPECT_FALSE(fs::exists(inst.app));
    EXPECT_TRUE(TemporaryCopies().empty());
}

// Without a display and without the answer variable nothing is removed.
TEST_F(ProcessModesTest, WithoutADisplayNothingIsRemoved) {
    const ProcessOutcome run = testing::RunToTheEnd({uninstaller}, Env(false), inst.dir);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.leftBehind, std::vector<int>{255});
    EXPECT_EQ(run.err, std::string(kNoDisplay) + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::exists(uninstaller));
    EXPECT_TRUE(fs::exists(inst.app + "/bin/program"));
    EXPECT_FALSE(fs::exists(mark));
    EXPECT_TRUE(TemporaryCopies().empty());
}

// A display that is named but cannot be used ends the worker before any window, in one line
// and with 2; its temporary copy goes all the same, and nothing is removed. The answer variable
// needs no window.
TEST_F(ProcessModesTest, UnreachableDisplay) {
    struct Case {
        std::string variable, value, err;
    };
    for (const Case& c : std::vector<Case>{
             {"DISPLAY", ":9999",
              "uninstall: the X display \":9999\" cannot be reached; the removal needs a window (or "
              "KAVRIK_UNINSTALL_ANSWER=yes)\n"},
             {"QT_QPA_PLATFORM", "bogus",
              "uninstall: the window platform \"bogus\" is not installed; the removal needs a window (or "
              "KAVRIK_UNINSTALL_ANSWER=yes)\n"},
         }) {
        SCOPED_TRACE(c.variable);
        auto env = Env(false);
        env[c.variable] = c.value;
        const ProcessOutcome run = testing::RunToTheEnd({uninstaller}, env, inst.dir);
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_EQ(run.leftBehind, std::vector<int>{2});
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(fs::exists(uninstaller));
        EXPECT_TRUE(fs::exists(inst.app + "/bin/program"));
        EXPECT_TRUE(TemporaryCopies().empty());
    }
    auto env = Env(true);
    env["DISPLAY"] = ":9999";
    const ProcessOutcome answered = testing::RunToTheEnd({uninstaller}, env, inst.dir);
    EXPECT_EQ(answered.leftBehind, std::vector<int>{0}) << answered.err;
    EXPECT_FALSE(fs::exists(inst.app + "/bin/program"));
}

// A record that cannot be opened: "Can't open log file", the worker ends with -1, nothing goes.
// A damaged record (cut in half, random bytes, empty) is no record either.
TEST_F(ProcessModesTest, RecordThatCannotBeOpened) {
    const std::string record = inst.dir.Read("app/setup.log");
    std::string random(512, '\0');
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"missing", std::nullopt},
        {"cut in half", record.substr(0, record.size() / 2)},
        {"random bytes", random},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        fs::remove(inst.app + "/setup.log");
        if (bytes) inst.dir.Write("app/setup.log", *bytes);
        const ProcessOutcome run = testing::RunToTheEnd({uninstaller}, Env(), inst.dir);
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_EQ(run.leftBehind, std::vector<int>{255});
        EXPECT_EQ(run.err, "Can't open log file\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(fs::exists(uninstaller));
        EXPECT_TRUE(fs::exists(library));
        EXPECT_TRUE(fs::exists(inst.app + "/bin/program"));
        EXPECT_FALSE(fs::exists(mark));  // nothing unregistered either
        EXPECT_TRUE(TemporaryCopies().empty());
    }
}

// A registry store that cannot be opened is reported as setup reports it; nothing goes.
TEST_F(ProcessModesTest, RegistryStoreThatCannotBeOpened) {
    auto env = Env();
    env["SETUP_REGISTRY"] = inst.app + "/bin/program/registry.sqlite3";  // below a file
    const ProcessOutcome run = testing::RunToTheEnd({uninstaller}, env, inst.dir);
    EXPECT_EQ(run.leftBehind, std::vector<int>{255});
    EXPECT_EQ(run.err.rfind("Can't open the registry store, Error ", 0), 0u) << run.err;
    EXPECT_TRUE(fs::exists(uninstaller));
    EXPECT_TRUE(TemporaryCopies().empty());
}

// The unregistration process on its own: one argument, the application folder.
TEST_F(ProcessModesTest, UnregistrationProcess) {
    const ProcessOutcome run = testing::RunToTheEnd({uninstaller, inst.AppFolder()}, Env(), inst.dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(inst.dir.Read("mark"), "unregistered\nunregistered\n");
    EXPECT_TRUE(fs::exists(library));
    EXPECT_TRUE(run.leftBehind.empty());
}

// An errors list makes the worker end with 1, and it is printed after the closing line. (A file
// in an application folder of the installation goes with it; one in the installation folder
// itself keeps that folder.)
TEST_F(ProcessModesTest, ErrorsAreListedAndGiveExitCodeOne) {
    inst.File("app/bin/program-log.txt", "the program's");
    inst.File("app/user-file.txt", "mine");
    const ProcessOutcome run = testing::RunToTheEnd({uninstaller}, Env(), inst.dir);
    EXPECT_EQ(run.leftBehind, std::vector<int>{1});
    EXPECT_EQ(run.out, std::string(kSections) + "Some elements could not be removed. Click Details for a list.\n" +
                           "Folder not removed: \"" + inst.app + "\" (\"user-file.txt\" is in it)\n");
    EXPECT_FALSE(fs::exists(inst.app + "/bin"));
    EXPECT_TRUE(fs::exists(inst.app + "/user-file.txt"));
    EXPECT_FALSE(fs::exists(uninstaller));
}

// Both ways of waiting end when the process ends, a zombie not yet reaped included.
TEST(ProcessWaitTest, BothMethodsSeeTheEnd) {
    for (const WaitMethod method : {WaitMethod::ProcessFd, WaitMethod::ProcFolder}) {
        const pid_t child = fork();
        if (child == 0) {
            usleep(200000);
            _exit(0);
        }
        const auto start = std::chrono::steady_clock::now();
        WaitForProcessEnd(child, method);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, WNOHANG), child);  // it had ended: reaped without waiting
        WaitForProcessEnd(child, method);                    // gone: returns at once
    }
}

}  // namespace
}  // namespace kavrik::uninstall
