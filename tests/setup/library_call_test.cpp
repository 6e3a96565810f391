/*
 * Tests calling a named export of a shared library in a child process, and starting programs in a
 * given working folder, either left running or watched until they end. CallExport gives true once
 * the export was found and called, even if it then crashes; a missing export, a non-library file
 * or a missing file give false.
 */
#include "platform/library_call.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include <filesystem>

#include "platform/process_launcher.h"
#include "temp_folder.h"

namespace kavrik::platform {
namespace {

TEST(LibraryCallTest, CallsTheExportInAChildProcess) {
    testing::TempFolder dir;
    const std::string mark = dir / "mark";
    // Set before the calls so the child inherits it; the test library writes "registered" to this
    // file.
    setenv("KAVRIK_SELFREG_MARK", mark.c_str(), 1);
    ChildProcessLibraryCaller caller;
    EXPECT_TRUE(caller.CallExport(KAVRIK_SELFREG_LIBRARY, "DllRegisterServer"));
    EXPECT_EQ(dir.Read("mark"), "registered\n");
    // A function that crashes takes down only the child; the call was made.
    EXPECT_TRUE(caller.CallExport(KAVRIK_SELFREG_LIBRARY, "DllUnregisterServer"));
    EXPECT_FALSE(caller.CallExport(KAVRIK_SELFREG_LIBRARY, "NoSuchExport"));
    dir.Write("plain.txt", "not a library");
    EXPECT_FALSE(caller.CallExport(dir / "plain.txt", "DllRegisterServer"));
    EXPECT_FALSE(caller.CallExport(dir / "missing.so", "DllRegisterServer"));
    unsetenv("KAVRIK_SELFREG_MARK");
}

TEST(ProcessLauncherTest, StartsTheProgramInItsWorkingFolder) {
    testing::TempFolder dir;
    SpawnLauncher launcher;
    // Start does not wait, so the script writes a temporary file and renames it; the poll below
    // then sees "out" only when complete, giving up after 500 tries of 10 ms.
    ASSERT_TRUE(launcher.Start("/bin/sh", {"sh", "-c", "pwd > out.tmp && mv out.tmp out"}, dir.path()));
    for (int i = 0; i < 500 && !std::filesystem::exists(dir / "out"); ++i) usleep(10000);
    EXPECT_EQ(dir.Read("out"), dir.path() + "\n");
    EXPECT_FALSE(launcher.Start(dir / "missing", {"missing"}, dir.path()));
}

// A watched program is waited for until it has ended; one that cannot start gives no handle.
TEST(ProcessLauncherTest, WaitsForAWatchedProgram) {
    testing::TempFolder dir;
    SpawnLauncher launcher;
    auto process = launcher.StartWatched("/bin/sh", {"sh", "-c", "sleep 0.1; pwd > out"}, dir.path());
    ASSERT_TRUE(process);
    process->Wait();
    EXPECT_EQ(dir.Read("out"), dir.path() + "\n");
    EXPECT_FALSE(launcher.StartWatched(dir / "missing", {"missing"}, ""));
}

}  // namespace
}  // namespace kavrik::platform
