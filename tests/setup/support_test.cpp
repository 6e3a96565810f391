/*
 * Tests the support helpers: exception texts, a thread that starts once, OS version checks, free
 * disk space in KB, path helpers and the per-user or root special folders. Each helper is tested
 * on its own with fixed input, and only FreeDiskSpaceKB takes a probe object so a fake byte count
 * can be fed to it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

#include "platform/free_space.h"
#include "platform/special_folders.h"
#include "setupsupport/disk_space.h"
#include "setupsupport/file_exception.h"
#include "setupsupport/os_version.h"
#include "setupsupport/paths.h"
#include "setupsupport/restart_rename.h"
#include "setupsupport/thread.h"
#include "setupsupport/win_exception.h"
#include "temp_folder.h"

namespace kavrik::setupsupport {
namespace {

TEST(FileException, CodeTexts) {
    const char* texts[] = {"No error occurred",
                           "File not found",
                           "Can not open file",
                           "There was an error in read operation",
                           "There was an error trying to set the file pointer",
                           "The disk is full",
                           "The end of file was reached",
                           "Unknown error"};
    // Codes 0 to 7 have fixed texts, and 7 as well as any out-of-range code such as -1 gives
    // "Unknown error".
    for (int code = 0; code <= 7; ++code) EXPECT_STREQ(FileException::CodeText(code), texts[code]);
    EXPECT_STREQ(FileException::CodeText(-1), "Unknown error");
    // The report is the code's text, a colon and the quoted file name.
    EXPECT_EQ(FileException("setup.zip", 1).ReportText(), "File not found: \"setup.zip\"");
}

TEST(WinException, ReportTextAndLastError) {
    // Built from a message alone, the exception takes errno as its code. With an explicit code the
    // report reads "name, Error code".
    errno = ENOMEM;
    const WinException e("Out of memory");
    EXPECT_EQ(e.code(), static_cast<std::uint32_t>(ENOMEM));
    EXPECT_EQ(WinException("RegisterClassEx", 1410).ReportText(), "RegisterClassEx, Error 1410");
}

// Counts runs; `fail` makes Run throw, to check that the thread ends quietly.
class CountingThread : public thread::Thread {
public:
    std::atomic<int> runs{0};
    bool fail = false;

protected:
    void Run() override {
        ++runs;
        if (fail) throw std::runtime_error("swallowed");
    }
};

TEST(Thread, RunsOnceAfterStart) {
    CountingThread t;
    EXPECT_FALSE(t.started());
    t.Start();
    t.Wait();
    EXPECT_EQ(t.runs, 1);
    // A second Start throws Thread::Error, and Run is not called again.
    try {
        t.Start();
        FAIL() << "no exception";
    } catch (const thread::Thread::Error& e) {
        EXPECT_STREQ(e.message(), "Thread can be started only once.");
        EXPECT_STREQ(e.classText(), "class Thread");
    }
    t.Wait();
    EXPECT_EQ(t.runs, 1);
}

TEST(Thread, ExceptionInRunEndsQuietly) {
    CountingThread t;
    t.fail = true;
    t.Start();
    t.Wait();
    EXPECT_EQ(t.runs, 1);
}

TEST(Thread, NeverStartedNeverRuns) {
    auto t = std::make_unique<CountingThread>();
    t->Wait();  // returns at once
    t.reset();  // the suspended thread ends without calling Run
}

TEST(OsVersion, WindowsTests) {
    const OsVersion win98(4, 10, 1998, OsVersion::kPlatformWin32Windows);
    EXPECT_TRUE(win98.IsWin98());
    EXPECT_TRUE(win98.Is9x());
    EXPECT_FALSE(win98.IsNT());
    const OsVersion win2000(5, 0, 2195, OsVersion::kPlatformWin32Nt);
    EXPECT_TRUE(win2000.IsWin2000());
    EXPECT_TRUE(win2000.IsNT());
    EXPECT_FALSE(win2000.IsNT4());
    EXPECT_TRUE(OsVersion(5, 1, 0, OsVersion::kPlatformWin32Nt).IsWinXP());
    EXPECT_TRUE(OsVersion(4, 0, 0, OsVersion::kPlatformWin32Nt).IsNT4());
    EXPECT_TRUE(OsVersion(4, 90, 0, OsVersion::kPlatformWin32Windows).IsWinME());
    EXPECT_TRUE(OsVersion(4, 0, 0, OsVersion::kPlatformWin32Windows).IsWin95());
}

TEST(OsVersion, LinuxIsNoWindows) {
    const OsVersion running;
    EXPECT_FALSE(running.IsNT());
    EXPECT_FALSE(running.Is9x());
    // "6.1.76-1-amd64" yields 6, 1 and 76. An empty text gives 0, and a number too large saturates
    // to 0xFFFFFFFF.
    const auto v = OsVersion::FromKernelRelease("6.1.76-1-amd64");
    EXPECT_EQ(v.major(), 6u);
    EXPECT_EQ(v.minor(), 1u);
    EXPECT_EQ(v.build(), 76u);
    EXPECT_EQ(OsVersion::FromKernelRelease("").major(), 0u);
    EXPECT_EQ(OsVersion::FromKernelRelease("99999999999.x").major(), 0xFFFFFFFFu);
}

// Returns the same byte count for any path; nullopt stands for an unknown amount.
class FixedSpace : public platform::FreeSpaceProbe {
public:
    explicit FixedSpace(std::optional<std::uint64_t> bytes) : bytes_(bytes) {}
    std::optional<std::uint64_t> FreeBytes(const std::string&) const override { return bytes_; }

private:
    std::optional<std::uint64_t> bytes_;
};

// Bytes are divided by 1024 and truncated: 1023 gives 0 and 2047 gives 1. No answer gives 0, and
// 2^50 bytes (2^40 KB) does not fit in 32 bits, so it saturates.
TEST(FreeDiskSpaceKB, TruncatesAndSaturates) {
    EXPECT_EQ(FreeDiskSpaceKB(FixedSpace(std::nullopt), "/x"), 0u);
    EXPECT_EQ(FreeDiskSpaceKB(FixedSpace(1023), "/x"), 0u);
    EXPECT_EQ(FreeDiskSpaceKB(FixedSpace(2047), "/x"), 1u);
    EXPECT_EQ(FreeDiskSpaceKB(FixedSpace(std::uint64_t{1} << 50), "/x"), 0xFFFFFFFFu);
}

// Paths that don't exist, relative ones included, still get an answer.
TEST(FreeDiskSpaceKB, AsksTheNearestExistingFolder) {
    testing::TempFolder dir;
    const platform::StatvfsFreeSpace probe;
    const auto existing = probe.FreeBytes(dir.path());
    ASSERT_TRUE(existing.has_value());
    EXPECT_TRUE(probe.FreeBytes(dir / "not/yet/made").has_value());
    EXPECT_TRUE(probe.FreeBytes("relative/not/there").has_value());
}

// The folder part has no trailing slash, and a bare name has an empty folder. JoinPath adds a
// slash only when needed and returns the name alone for an empty folder. A null argument makes
// AddWinInitRename return false.
TEST(Paths, SplitJoinExist) {
    EXPECT_EQ(SplitPath("/opt/Demo/demo").folder, "/opt/Demo");
    EXPECT_EQ(SplitPath("/opt/Demo/demo").name, "demo");
    EXPECT_EQ(SplitPath("demo").folder, "");
    EXPECT_EQ(SplitPath("demo").name, "demo");
    EXPECT_EQ(JoinPath("/opt", "x"), "/opt/x");
    EXPECT_EQ(JoinPath("/opt/", "x"), "/opt/x");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_TRUE(FileExists(ModuleFolder()));
    EXPECT_FALSE(FileExists("/nonexistent-folder-for-kavrik-tests"));
    EXPECT_FALSE(AddWinInitRename(std::nullopt, "/tmp/x"));  // nothing waits for a restart
}

// A relative XDG_CONFIG_HOME is ignored, so autostart falls back to $HOME/.config. As root,
// program files go to /opt and winDir to /usr/local, and an absolute XDG_DATA_HOME moves the start
// menu.
TEST(SpecialFolders, FreedesktopConventions) {
    platform::Environment env;
    env.variables = {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "relative/ignored"}};
    auto f = platform::ResolveSpecialFolders(env);
    EXPECT_EQ(f.desktop, "/home/u/Desktop");
    EXPECT_EQ(f.startMenuPrograms, "/home/u/.local/share/applications");
    EXPECT_EQ(f.startMenu, f.startMenuPrograms);
    EXPECT_EQ(f.startUp, "/home/u/.config/autostart");
    EXPECT_EQ(f.commonStartUp, f.startUp);
    EXPECT_EQ(f.programFiles, "/home/u/.local/opt");
    EXPECT_EQ(f.commonFiles, "/home/u/.local/opt/common");
    EXPECT_EQ(f.winSysDir, "/home/u/.local/lib");
    env.isRoot = true;
    env.variables["XDG_DATA_HOME"] = "/data";
    f = platform::ResolveSpecialFolders(env);
    EXPECT_EQ(f.programFiles, "/opt");
    EXPECT_EQ(f.winDir, "/usr/local");
    EXPECT_EQ(f.startMenu, "/data/applications");
}

// $HOME is replaced and a trailing slash dropped. The home folder itself, a relative path, an
// unterminated quote, a missing key or empty text all give "".
TEST(SpecialFolders, DesktopFromUserDirs) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/u/Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/srv/desk/\"", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", ""},
        {"XDG_DESKTOP_DIR=\"relative\"\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/unterminated\n", ""},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::DesktopFromUserDirs(c.text, "/home/u"), c.expected) << c.text;
}

}  // namespace
}  // namespace kavrik::setupsupport
