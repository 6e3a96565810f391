// The main window's command sequence, driven by command codes against a recording window and
// a launcher that starts nothing.
#include "setup/setup_sequence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>

#include "platform/desktop_open.h"
#include "temp_folder.h"

namespace kavrik::setup {
namespace {

using setupsupport::OsVersion;

// Logs every window call as one short text in `calls`, so a test can compare the whole sequence of
// window actions with a single vector. ShowPage answers from a per-page script and otherwise
// returns pageResult. AskYesNo always returns restartAnswer.
struct RecordingWindow final : MainWindow {
    void ShowBackground() override { calls.push_back("background"); }
    // Any icon other than Error is logged as a warning. The text reads kind, caption, colon and
    // message, e.g. "error Requirements: Setup cannot run on Windows 98.".
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
        calls.push_back(std::string(icon == MessageIcon::Error ? "error " : "warning ") + caption + ": " + text);
    }
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        calls.push_back("ask " + caption + ": " + text);
        return restartAnswer;
    }
    // Each showing takes the front of the page's script; `results[page]` adds an empty script for
    // unscripted pages, which then return pageResult. Example: results[5] = {kPageBack, kPageNext}
    // makes page 5 return kPageBack, then kPageNext, then pageResult.
    int ShowPage(int page) override {
        calls.push_back("page " + std::to_string(page));
        auto& script = results[page];
        if (script.empty()) return pageResult;
        const int result = script.front();
        script.erase(script.begin());
        return result;
    }
    void RestartSystem() override { calls.push_back("restart"); }
    void Close() override { calls.push_back("close"); }

    std::vector<std::string> calls;
    int pageResult = kPageNext;               // what a page ends with unless scripted
    std::map<int, std::vector<int>> results;  // per page, the results of its showings in order
    bool restartAnswer = false;
};

// Records each start as a "|"-joined text and starts nothing. Start's entry gets " after the
// readme" once the watched readme process has been waited for, which is how a test sees the order
// of the two starts.
struct FakeLauncher final : platform::ProcessLauncher {
    struct Process final : platform::StartedProcess {
        explicit Process(std::atomic<bool>& ended) : ended_(ended) {}
        // Returns at once and marks the readme as closed through the flag owned by the launcher.
        void Wait() override { ended_ = true; }
        // Refers to FakeLauncher::readmeClosed, so the launcher must outlive every Process it
        // hands out.
        std::atomic<bool>& ended_;
    };
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& workingFolder) override {
        // arguments.at(0) throws std::out_of_range when there are no arguments, so every start
        // checked here passes at least one.
        started.push_back(program + "|" + arguments.at(0) + "|" + workingFolder + (readmeClosed ? " after the readme" : ""));
        return true;
    }
    std::unique_ptr<platform::StartedProcess> StartWatched(const std::string& program, const std::vector<std::string>& arguments,
                                                           const std::string& workingFolder) override {
        // Only the desktop opener may be started watched; the expected entries show it as
        // xdg-open.
        EXPECT_EQ(program, platform::DesktopOpenerProgram());
        std::string call = "open";
        for (const auto& argument : arguments) call += "|" + argument;
        started.push_back(call + "|" + workingFolder);
        // The attempt is recorded above even when the opener is made to fail, so tests still see
        // it.
        if (!opens) return nullptr;
        return std::make_unique<Process>(readmeClosed);
    }
    std::vector<std::string> started;
    bool opens = true;
    // Set by Process::Wait and read by Start. A test that drives the launcher again must reset it.
    std::atomic<bool> readmeClosed{false};
};

// Numbered language strings under [STRINGS] with CRLF line ends. Key 1 is the requirement
// messages' caption, 10 and 11 the restart question, and 21 and 22 the abort and warning texts.
// Only the first %1 is filled, so 22 becomes "Not tested on Windows 98 (%1).".
constexpr const char* kLanguage =
    "[STRINGS]\r\n1=Requirements\r\n10=Restart\r\n11=Restart now?\r\n"
    "21=Setup cannot run on %1.\r\n22=Not tested on %1 (%1).\r\n";

// Every test starts with these strings, pages 8 and 11 enabled, a recording window, a fake
// launcher and a Linux kernel release as the OS.
class SetupSequenceTest : public ::testing::Test {
protected:
    SetupSequenceTest() {
        d.languageFile = IniText(kLanguage);
        Enable({8, 11});
    }
    // Clears every flag first, so the list replaces earlier settings rather than adding to them.
    // Page numbers index d.pages directly and must be within its size.
    void Enable(std::initializer_list<int> pages) {
        d.pages.fill(false);
        for (int page : pages) d.pages[static_cast<std::size_t>(page)] = true;
    }
    // Handles `code` as the main window would and runs the message loop to its end.
    std::vector<std::string> Drive(int code, bool sent = false, std::initializer_list<int> postedBefore = {}) {
        // Tests read d.currentPage after Drive, so the page changes the sequence makes show up in
        // the fixture's description.
        SetupSequence sequence(d, {window, launcher, os});
        // These codes are queued ahead of `code`, so they are handled first.
        for (int before : postedBefore) sequence.Post(before);
        // Only the SetupEnd test uses the sent form; every other call posts.
        if (sent) {
            sequence.Send(code);
        } else {
            sequence.Post(code);
        }
        EXPECT_EQ(sequence.Run(), 0);
        // The window outlives each Drive, so tests assign a fresh RecordingWindow before driving
        // again, or calls would pile up.
        return window.calls;
    }
    SetupDescription d;
    RecordingWindow window;
    FakeLauncher launcher;
    OsVersion os = OsVersion::FromKernelRelease("6.1.0-18-amd64");
};

// Pages 0 to 9 and 11 have their own codes; -1, 10 and 12 all give 1026. DialogPageOf inverts the
// mapping only for pages 0 to 9.
TEST(CommandCodesTest, PageNumbersMapToTheirCommands) {
    const std::map<int, int> expected = {{0, 1030}, {1, 1031}, {2, 1032}, {3, 1037},  {4, 1038},  {5, 1033},  {6, 1034},
                                         {7, 1035}, {8, 1036}, {9, 1039}, {10, 1026}, {11, 1041}, {-1, 1026}, {12, 1026}};
    for (const auto& [page, code] : expected) {
        EXPECT_EQ(PageCommand(page), code) << page;
        if (page >= 0 && page <= 9) {
            EXPECT_EQ(DialogPageOf(code), page) << page;
        }
    }
    // The list includes 1026 and 1041, the codes given for pages 10 and 11, so neither counts as a
    // dialog page.
    for (int code : {1025, 1026, 1028, 1040, 1041, 1044, 1048}) EXPECT_FALSE(DialogPageOf(code)) << code;
}

// PageNext and PageBack from a current page over a set of enabled pages: the page shown (it
// ends setup here), or none when the search ends setup or reaches the page after Finish.
TEST_F(SetupSequenceTest, PageNextAndBackSearchTheEnabledPages) {
    struct Case {
        std::initializer_list<int> enabled;
        int current;
        int command;
        int shown;  // -1: no page
        int finalCurrent;
    };
    const Case cases[] = {
        {{8, 11}, -1, kPageNext, 8, 8},
        {{1, 5, 8, 9, 11}, 1, kPageNext, 5, 5},
        {{1, 5, 8, 9, 11}, 5, kPageBack, 1, 1},
        {{1, 5, 8, 9, 11}, 1, kPageBack, -1, 1},  // none before: SetupEnd
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, 9, kPageBack, 8, 8},
        {{8, 9, 10, 11}, 9, kPageNext, -1, 11},  // page 10 is skipped: after Finish
        {{3, 8, 10, 11}, 11, kPageBack, 8, 8},
        {{8}, 8, kPageNext, -1, 8},  // none after: SetupEnd
        {{8, 11}, 11, kPageNext, -1, 11},
    };
    // With pageResult set to kSetupEnd, any shown page ends the run at once, so at most one page
    // appears before "close". Example: {1,5,8,9,11} from page 1 with kPageBack finds nothing
    // earlier, shows nothing, and currentPage stays 1.
    for (const auto& c : cases) {
        Enable(c.enabled);
        d.currentPage = c.current;
        // Drops the previous case's calls and scripts.
        window = RecordingWindow();
        window.pageResult = kSetupEnd;
        const auto calls = Drive(c.command);
        std::vector<std::string> expected;
        if (c.shown >= 0) expected.push_back("page " + std::to_string(c.shown));
        expected.push_back("close");
        EXPECT_EQ(calls, expected) << "from " << c.current << " command " << c.command;
        EXPECT_EQ(d.currentPage, c.finalCurrent) << "from " << c.current << " command " << c.command;
    }
}

// The pages' results are posted back: the user goes forth and back and on to the end.
TEST_F(SetupSequenceTest, PageResultsDriveTheWizard) {
    // Trace: SetupStart shows page 1 (next), then page 5 (back), page 1, page 5 (next), then 8 and
    // 9. Next from 9 reaches 11, the page after Finish, which shows nothing and closes with
    // currentPage 11.
    Enable({1, 5, 8, 9, 11});
    d.firstPage = 1;
    window.results[5] = {kPageBack, kPageNext};
    const std::vector<std::string> expected = {"page 1", "page 5", "page 1", "page 5", "page 8", "page 9", "close"};
    EXPECT_EQ(Drive(kSetupStart), expected);
    EXPECT_EQ(d.currentPage, 11);
    // A page ending with SetupEnd leaves at once; ResumeSetup, InstallDone and the Reinstall
    // results do nothing here.
    window = RecordingWindow();
    // The queued codes, including 1040 with no page of its own, are handled before
    // kShowWelcomePage and add no calls. The run starts at page 1 although the first drive left
    // currentPage at 11.
    window.results[5] = {kSetupEnd};
    EXPECT_EQ(Drive(kShowWelcomePage, false, {kResumeSetup, kInstallDone, kReinstallYes, 1040}),
              (std::vector<std::string>{"page 1", "page 5", "close"}));
}

// A description without any page before the copying page starts copying right after SetupStart;
// the first page 11 goes straight to what follows Finish; no first page ends setup.
TEST_F(SetupSequenceTest, FirstPageAfterStart) {
    testing::TempFolder dir;
    // A minimal Setup.ini and an empty language file; the built description is expected to show
    // pages 8 and 9 after SetupStart.
    dir.Write("Setup.ini", "[SETUP_INFO]\r\nSetupType=0\r\n[DIALOGS]\r\nFinishDialog=Y\r\n");
    dir.Write("English.dat", "");
    d = SetupDescription::Build({dir.path(), {}, os});
    EXPECT_EQ(Drive(kSetupStart), (std::vector<std::string>{"page 8", "page 9", "close"}));

    // A fresh description each time. First page 11 closes with currentPage 11; first page 12
    // closes with currentPage at -1.
    for (const int first : {11, 12}) {
        d = SetupDescription();
        d.firstPage = first;
        window = RecordingWindow();
        EXPECT_EQ(Drive(kSetupStart), std::vector<std::string>{"close"}) << first;
        EXPECT_EQ(d.currentPage, first == 11 ? 11 : -1) << first;
    }
}

TEST_F(SetupSequenceTest, StartShowsTheBackgroundUnlessSilent) {
    // The background is shown before the first page only when DlgSetupWindow is set and setup is
    // not silent.
    d.variables.Set("DlgSetupWindow", "Y");
    EXPECT_EQ(Drive(kSetupStart), (std::vector<std::string>{"background", "page 8", "close"}));
    d.silentSetup = true;
    window = RecordingWindow();
    EXPECT_EQ(Drive(kSetupStart), (std::vector<std::string>{"page 8", "close"}));
}

// Read by case: an OS not marked as supported ends with an error when SysReqAbortInstallation is
// "Y" or "1", and otherwise warns and goes on to page 8. A supported OS, SysReqAnyWindows (even as
// "y"), silent setup or a Linux release goes straight to page 8.
TEST_F(SetupSequenceTest, SystemRequirementsAbortOrWarn) {
    struct Case {
        OsVersion os;
        std::map<std::string, std::string> variables;
        bool silent;
        std::vector<std::string> calls;
    };
    const OsVersion win98(4, 10, 2222, OsVersion::kPlatformWin32Windows);
    const OsVersion win2000(5, 0, 2195, OsVersion::kPlatformWin32Nt);
    const OsVersion nt4(4, 0, 1381, OsVersion::kPlatformWin32Nt);
    const Case cases[] = {
        {win98, {{"SysReqAbortInstallation", "Y"}}, false, {"error Requirements: Setup cannot run on Windows 98.", "close"}},
        {win98, {}, false, {"warning Requirements: Not tested on Windows 98 (%1).", "page 8", "close"}},
        {win2000,
         {{"SysReqAbortInstallation", "1"}, {"SysReqWindows98", "N"}},
         false,
         {"error Requirements: Setup cannot run on Windows 2000.", "close"}},
        {nt4, {{"SysReqWindows2000", "Y"}}, false, {"warning Requirements: Not tested on Windows NT4 (%1).", "page 8", "close"}},
        {win98, {{"SysReqWindows98", "Y"}, {"SysReqAbortInstallation", "Y"}}, false, {"page 8", "close"}},
        {win98, {{"SysReqAnyWindows", "y"}, {"SysReqAbortInstallation", "Y"}}, false, {"page 8", "close"}},
        {win98, {{"SysReqAbortInstallation", "Y"}}, true, {"page 8", "close"}},
        {OsVersion::FromKernelRelease("6.1.0"), {{"SysReqAbortInstallation", "Y"}}, false, {"page 8", "close"}},
    };
    for (const auto& c : cases) {
        d.variables = VariableTable();
        for (const auto& [name, text] : c.variables) d.variables.Set(name, text);
        d.silentSetup = c.silent;
        // Reset because the previous case's run left it at the page it showed.
        d.currentPage = -1;
        // Drive reads `os` when it builds the sequence, so this assignment takes effect for the
        // case.
        os = c.os;
        window = RecordingWindow();
        // A failure is labelled with the case's first expected call.
        EXPECT_EQ(Drive(kSetupStart), c.calls) << c.calls.front();
    }
}

// With Imitation set, kAfterFinishOther only closes: nothing is started, even with both choices
// on, and currentPage stays 9.
TEST_F(SetupSequenceTest, AfterFinishInATrialRunOnlyEnds) {
    d.variables.Set("Imitation", "Y");
    d.variables.Set("FinalReadmePathname", "/opt/demo/readme.txt");
    d.variables.Set("Application_Pathname", "/opt/demo/demo");
    d.viewReadme = d.runApplication = true;
    d.currentPage = 9;
    EXPECT_EQ(Drive(kAfterFinishOther), std::vector<std::string>{"close"});
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_EQ(d.currentPage, 9);
}

// The readme is opened with the desktop's default program; once that has ended the application
// is started in its own folder and setup ends.
TEST_F(SetupSequenceTest, AfterFinishOpensTheReadmeThenRunsTheApplication) {
    // The paths are expanded through %AppDir%. The readme is opened with an empty working folder.
    // The application gets its own path as first argument and its folder as working folder, and
    // starts after the readme process was waited for. currentPage becomes 11.
    d.variables.Set("AppDir", "/opt/demo");
    d.variables.Set("FinalReadmePathname", "%AppDir%/readme.txt");
    d.variables.Set("Application_Pathname", "%AppDir%/bin/demo");
    d.viewReadme = d.runApplication = true;
    EXPECT_EQ(Drive(kAfterFinish), std::vector<std::string>{"close"});
    EXPECT_EQ(launcher.started,
              (std::vector<std::string>{"open|xdg-open|/opt/demo/readme.txt|",
                                        "/opt/demo/bin/demo|/opt/demo/bin/demo|/opt/demo/bin after the readme"}));
    EXPECT_EQ(d.currentPage, 11);

    // A readme that cannot be opened goes on at once; an application without a folder starts in
    // the current one; without the choices nothing is started.
    launcher.started.clear();
    // Reset because the first run set it. With opens false no process is waited for, so the
    // application entry has no " after the readme" suffix, and "demo" without a folder gets an
    // empty working folder.
    launcher.readmeClosed = false;
    launcher.opens = false;
    d.variables.Set("Application_Pathname", "demo");
    window = RecordingWindow();
    EXPECT_EQ(Drive(kAfterFinish), std::vector<std::string>{"close"});
    EXPECT_EQ(launcher.started, (std::vector<std::string>{"open|xdg-open|/opt/demo/readme.txt|", "demo|demo|"}));
    launcher.started.clear();
    // With both choices off, AfterFinish only closes.
    d.viewReadme = d.runApplication = false;
    window = RecordingWindow();
    EXPECT_EQ(Drive(kAfterFinish), std::vector<std::string>{"close"});
    EXPECT_TRUE(launcher.started.empty());
}

// Without rebootNeeded, SetupEnd only closes. With it, the question uses strings 10 and 11,
// "restart" follows only a yes, and "close" comes either way.
TEST_F(SetupSequenceTest, SetupEndAsksForTheRestartOnlyWhenNeeded) {
    EXPECT_EQ(Drive(kSetupEnd, true), std::vector<std::string>{"close"});
    d.rebootNeeded = true;
    for (const bool yes : {false, true}) {
        window = RecordingWindow();
        window.restartAnswer = yes;
        std::vector<std::string> expected = {"ask Restart: Restart now?"};
        if (yes) expected.push_back("restart");
        expected.push_back("close");
        EXPECT_EQ(Drive(kSetupEnd), expected) << yes;
    }
}

}  // namespace
}  // namespace kavrik::setup
