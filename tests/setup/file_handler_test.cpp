#include "setup/file_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "handler_fixture.h"
#include "setup/text_file.h"
#include "setupsupport/file_exception.h"
#include "zip_builder.h"

namespace kavrik::setup {
namespace {

using testing::HandlerTest;
namespace fs = std::filesystem;

class FileHandlerTest : public HandlerTest {
protected:
    void SetUp() override {
        testing::WriteZip(dir / "setup.zip", {{.name = "Bin/Demo", .bytes = "new demo", .unixMode = 0755},
                                              {.name = "readme.txt", .bytes = "new readme", .year = 2020},
                                              {.name = "libtool.so", .bytes = "library"}});
        files = std::make_unique<FileHandler>(dir / "setup.zip", record, *registry, libraries, progress);
    }
    std::string App(std::string_view name) const { return dir / ("app/" + std::string(name)); }
    // An installed file with the given content and last-write time.
    void Installed(std::string_view name, std::string_view bytes, std::time_t when) const {
        fs::create_directories(dir / "app");
        dir.Write("app/" + std::string(name), bytes);
        const timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, App(name).c_str(), times, 0);
    }
    static std::time_t Local(int year, int month, int day, int hour, int minute) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_isdst = -1;
        return std::mktime(&t);
    }
    std::unique_ptr<FileHandler> files;
};

TEST_F(FileHandlerTest, ThreeFieldRecordExtractsWithDateModeAndFolder) {
    files->Apply("x,bin/demo," + App("bin/demo"));  // entry names compare without regard to case
    EXPECT_EQ(testing::TempFolder::ReadFile(App("bin/demo")), "new demo");
    struct stat info {};
    ASSERT_EQ(stat(App("bin/demo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(info.st_mtime, Local(2024, 3, 15, 12, 30));
    EXPECT_EQ(Entries("APPFILES"), (std::vector<std::string>{App("bin/demo"), dir / "app/setup.log"}));
    // The deepest folder is recorded; app itself was made on the way and is not.
    EXPECT_EQ(Entries("APPDIR"), (std::vector<std::string>{App("bin")}));
    EXPECT_EQ(progress.statuses, (std::vector<std::string>{App("bin/demo")}));
}

TEST_F(FileHandlerTest, SkippedRecords) {
    files->Apply("x," + App("readme.txt"));               // two fields
    files->Apply("x,readme.txt,readme.txt");              // destination without "/"
    files->Apply("x,missing.txt," + App("missing.txt"));  // no such entry
    EXPECT_FALSE(fs::exists(App("readme.txt")));
    EXPECT_FALSE(fs::exists("readme.txt"));
    EXPECT_FALSE(fs::exists(App("missing.txt")));
    EXPECT_EQ(Entries("APPFILES"), (std::vector<std::string>{dir / "app/setup.log"}));
    // A destination without a folder and an entry the package lacks install nothing: failures.
    EXPECT_EQ(files->failures(), (std::vector<std::string>{"No folder in the destination: \"readme.txt\"",
                                                           "File not found in setup.zip: \"missing.txt\""}));
}

// What a run killed between writing and renaming left beside a destination goes at the next
// run: only regular files named as setup names its temporary files, never a symbolic link.
TEST_F(FileHandlerTest, StaleTemporaryFilesOfAKilledRunGo) {
    fs::create_directories(dir / "app");
    dir.Write("elsewhere.txt", "not setup's");
    dir.Write("app/.readme.txt.Ab12Cd", std::string(100000, 'x'));
    dir.Write("app/.readme.txt.seven77", "x");
    dir.Write("app/.other.txt.Ab12Cd", "x");
    fs::create_symlink(dir / "elsewhere.txt", dir / "app/.readme.txt.Link01");
    files->Apply("x,readme.txt," + App("readme.txt"));
    EXPECT_EQ(dir.Read("app/readme.txt"), "new readme");
    EXPECT_FALSE(fs::exists(App(".readme.txt.Ab12Cd")));
    for (const char* kept : {".readme.txt.seven77", ".other.txt.Ab12Cd"}) EXPECT_TRUE(fs::exists(App(kept))) << kept;
    EXPECT_TRUE(fs::is_symlink(App(".readme.txt.Link01")));
    EXPECT_EQ(dir.Read("elsewhere.txt"), "not setup's");
}

// A file that does not fit is a failure with the system's reason, and leaves nothing behind.
// (The file size limit stands in for a full disk; it fails the writes the same way.)
TEST_F(FileHandlerTest, FileThatDoesNotFitIsAFailureWithItsReason) {
    testing::WriteZip(dir / "big.zip", {{.name = "big.bin", .bytes = std::string(200000, 'b')}});
    FileHandler big(dir / "big.zip", record, *registry, libraries, progress);
    fs::create_directories(dir / "app");
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{50000, 50000};
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        big.Apply("x,big.bin," + App("big.bin"));
        const bool reported = big.failures() == std::vector<std::string>{"File too large: \"" + App("big.bin") + "\""};
        _exit(reported ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::is_empty(dir / "app"));
    EXPECT_EQ(std::string(WriteErrorText(ENOSPC)), "The disk is full");
}

TEST_F(FileHandlerTest, ReplacementModesOnAnExistingFile) {
    const std::time_t entryTime = Local(2020, 3, 15, 12, 30);
    struct Case {
        std::string mode;
        std::time_t installedTime;
        bool replaced;
    };
    const Case cases[] = {
        {"0", entryTime + 3600, true},  {"7", entryTime - 3600, false},   {"1", entryTime - 3600, false},
        {"2", entryTime - 3600, false}, {"3", entryTime, true},           {"4", entryTime, false},
        {"5", entryTime - 3600, true},  {"6", entryTime - 3600, true},    {"5", entryTime + 3600, false},
        {"6", entryTime, false},        {"junk", entryTime + 3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + c.mode);
        Installed("readme.txt", "old", c.installedTime);
        files->Apply("x,readme.txt," + App("readme.txt") + ",0," + c.mode);
        EXPECT_EQ(testing::TempFolder::ReadFile(App("readme.txt")), c.replaced ? "new readme" : "old");
        // Replaced or not, the file counts as installed.
        EXPECT_EQ(Entries("APPFILES").front(), App("readme.txt"));
    }
}

TEST_F(FileHandlerTest, FlagsOfAnInstalledFile) {
    libraries.exporting = {App("libtool.so")};
    Installed("libtool.so", "old", 0);
    record.SetCategory(InstallCategory::Shared);
    // Mode 7 leaves the file but counts, registers and records it like a new one.
    files->Apply("x,libtool.so," + App("libtool.so") + ",6,7");
    files->Apply("x,libtool.so," + App("libtool.so") + ",4,7");
    EXPECT_EQ(testing::TempFolder::ReadFile(App("libtool.so")), "old");
    EXPECT_EQ(registry->QueryValue(platform::RegistryRoot::LocalMachine, platform::kSharedDllsKey, App("libtool.so")),
              platform::RegistryValue::Dword(2));
    EXPECT_EQ(Entries("SHAREDFILES"), (std::vector<std::string>{App("libtool.so")}));
    EXPECT_EQ(Entries("REGDLLS"), (std::vector<std::string>{App("libtool.so")}));
    EXPECT_EQ(libraries.calls, (std::vector<std::string>{App("libtool.so") + ":DllRegisterServer"}));

    // Flag 8: installed and counted, but not recorded; a library without the export is not
    // recorded as registered.
    files->Apply("x,Bin/Demo," + App("demo") + ",14");
    EXPECT_TRUE(fs::exists(App("demo")));
    EXPECT_EQ(Entries("SHAREDFILES"), (std::vector<std::string>{App("libtool.so")}));
    EXPECT_EQ(Entries("REGDLLS"), (std::vector<std::string>{App("libtool.so")}));
}

TEST_F(FileHandlerTest, MissingPackageThrows) {
    try {
        FileHandler none(dir / "none.zip", record, *registry, libraries, progress);
        FAIL() << "no exception";
    } catch (const setupsupport::FileException& e) {
        EXPECT_EQ(e.ReportText(), "File not found: \"setup.zip\"");
    }
}

// A package whose entry fails its CRC: that record fails cleanly and leaves a good installed
// file in place; the others install.
TEST(FileHandlerPackageTest, EntryWithBadCrcFailsOnlyItsRecord) {
    testing::TempFolder dir;
    auto registry = platform::SqliteRegistry::OpenInMemory();
    InstallRecord record(dir / "app", true, "Demo", IniText());
    testing::SilentProgress progress;
    testing::FakeLibraries libraries;
    // bad.txt fails its CRC; broken.txt is a deflated entry whose compressed data is damaged;
    // short.txt is a deflated entry whose data ends before the size its headers give (and whose
    // CRC is wrong), so it is never read to the end the CRC check needs.
    std::string compressible(4000, 'a');
    for (std::size_t i = 0; i < compressible.size(); i += 7) compressible[i] = static_cast<char>('b' + i % 13);
    testing::WriteZip(dir / "setup.zip", {{.name = "short.txt", .bytes = std::string(3000, 'q')},
                                          {.name = "good.txt", .bytes = "good data"},
                                          {.name = "bad.txt", .bytes = "DAMAGE-ME payload", .stored = true},
                                          {.name = "broken.txt", .bytes = compressible}});
    std::string zip = testing::TempFolder::ReadFile(dir / "setup.zip");
    const auto bump = [&zip](std::size_t at, std::uint32_t delta, std::uint32_t flip) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(zip[at + i]);
        v = (v + delta) ^ flip;
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto local = zip.find("PK\x03\x04"), central = zip.find("PK\x01\x02");  // short.txt comes first
    ASSERT_EQ(local, 0u);
    ASSERT_NE(central, std::string::npos);
    bump(local + 14, 0, 1);    // CRC
    bump(local + 22, 100, 0);  // uncompressed size
    bump(central + 16, 0, 1);
    bump(central + 24, 100, 0);
    const auto at = zip.find("DAMAGE-ME");
    ASSERT_NE(at, std::string::npos);
    zip[at] = 'd';
    const auto broken = zip.find("broken.txt") + 10;  // the local header's name, then the data
    for (std::size_t i = broken + 8; i < broken + 40; ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
    dir.Write("setup.zip", zip);

    fs::create_directories(dir / "app");
    dir.Write("app/bad.txt", "the good old copy");
    FileHandler files(dir / "setup.zip", record, *registry, libraries, progress);
    files.Apply("x,bad.txt," + (dir / "app/bad.txt") + ",0,0");
    files.Apply("x,bad.txt," + (dir / "app/new-bad.txt"));
    files.Apply("x,broken.txt," + (dir / "app/broken.txt"));
    files.Apply("x,short.txt," + (dir / "app/short.txt"));
    files.Apply("x,good.txt," + (dir / "app/good.txt"));
    EXPECT_EQ(dir.Read("app/bad.txt"), "the good old copy");
    EXPECT_FALSE(fs::exists(dir / "app/short.txt"));
    EXPECT_FALSE(fs::exists(dir / "app/new-bad.txt"));
    EXPECT_FALSE(fs::exists(dir / "app/broken.txt"));
    EXPECT_EQ(dir.Read("app/good.txt"), "good data");
    EXPECT_EQ(testing::SectionEntries(record, "APPFILES"),
              (std::vector<std::string>{dir / "app/good.txt", dir / "app/setup.log"}));
    // No temporary file is left behind.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "app")) ++count;
    EXPECT_EQ(count, 2u);
}

// Entries longer than one transfer block arrive whole, through the conditional replacement too:
// sizes around the block boundary, stored and deflated.
TEST(FileHandlerPackageTest, EntriesLongerThanOneBlockArriveWhole) {
    testing::TempFolder dir;
    auto registry = platform::SqliteRegistry::OpenInMemory();
    InstallRecord record(dir / "app", true, "Demo", IniText());
    testing::SilentProgress progress;
    testing::FakeLibraries libraries;
    const auto content = [](std::size_t size) {
        std::string bytes(size, '\0');
        std::uint32_t x = 12345;
        for (auto& b : bytes) {
            x = x * 1103515245u + 12345u;
            b = static_cast<char>(x >> 24);
        }
        return bytes;
    };
    constexpr std::size_t kBlock = PackageArchive::kBlockSize;
    const std::size_t sizes[] = {kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 100};
    std::vector<testing::ZipEntry> entries;
    for (const std::size_t size : sizes) {
        for (const bool stored : {false, true}) {
            entries.push_back({.name = std::to_string(size) + (stored ? ".stored" : ".deflated"),
                               .bytes = content(size),
                               .year = 2020,
                               .stored = stored});
        }
    }
    testing::WriteZip(dir / "setup.zip", entries);
    fs::create_directories(dir / "app");
    FileHandler files(dir / "setup.zip", record, *registry, libraries, progress);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        files.Apply("x," + e.name + "," + (dir / ("app/" + e.name)));
        EXPECT_EQ(testing::TempFolder::ReadFile(dir / ("app/" + e.name)), e.bytes);
        dir.Write("app/" + e.name + ".old", "old");
        utimensat(AT_FDCWD, (dir / ("app/" + e.name + ".old")).c_str(), nullptr, 0);  // newer than the entry
        files.Apply("x," + e.name + "," + (dir / ("app/" + e.name + ".old")) + ",0,4");
        EXPECT_EQ(testing::TempFolder::ReadFile(dir / ("app/" + e.name + ".old")), "old");
        dir.Write("app/" + e.name + ".older", "older");
        const timespec times[2] = {{0, 0}, {0, 0}};
        utimensat(AT_FDCWD, (dir / ("app/" + e.name + ".older")).c_str(), times, 0);
        files.Apply("x," + e.name + "," + (dir / ("app/" + e.name + ".older")) + ",0,4");
        EXPECT_EQ(testing::TempFolder::ReadFile(dir / ("app/" + e.name + ".older")), e.bytes);
    }
}

}  // namespace
}  // namespace kavrik::setup
