/*
 * Tests the SQLite-backed registry store: key names compare case-insensitively but keep their
 * creation case, values of several types live under keys, only childless keys can be deleted, and
 * the store path follows the environment. It also tests shared-library counters kept as DWORD
 * values under kSharedDllsKey, and that a file-backed store loses no committed change when two
 * processes write at once or a writer is killed. OpenInMemory gives a fresh store per test, with
 * standard keys unless Seed::Empty is passed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/registry_location.h"
#include "platform/sqlite_registry.h"
#include "setupsupport/shared_dll.h"
#include "temp_folder.h"

namespace kavrik::platform {
namespace {

constexpr auto HKLM = RegistryRoot::LocalMachine;

TEST(Registry, KeysAreCaseInsensitiveAndCasePreserving) {
    auto reg = SqliteRegistry::OpenInMemory();
    EXPECT_EQ(reg->CreateKey(HKLM, "SOFTWARE\\Demo\\Sub"), CreateKeyResult::Created);
    // An existing key in another case gives Existed and is not renamed; SubKeyNames still shows
    // "Demo".
    EXPECT_EQ(reg->CreateKey(HKLM, "software\\DEMO"), CreateKeyResult::Existed);
    EXPECT_TRUE(reg->KeyExists(HKLM, "Software\\demo\\SUB"));
    EXPECT_FALSE(reg->KeyExists(RegistryRoot::CurrentUser, "SOFTWARE\\Demo"));
    const auto names = reg->SubKeyNames(HKLM, "SOFTWARE");
    EXPECT_NE(std::find(names.begin(), names.end(), "Demo"), names.end());
    // Empty path segments, doubled or leading, are refused.
    EXPECT_EQ(reg->CreateKey(HKLM, "SOFTWARE\\\\Bad"), CreateKeyResult::Failed);
    EXPECT_EQ(reg->CreateKey(HKLM, "\\Bad"), CreateKeyResult::Failed);
    // A key name of 255 characters is accepted, one of 256 refused.
    EXPECT_EQ(reg->CreateKey(HKLM, std::string(255, 'k')), CreateKeyResult::Created);
    EXPECT_EQ(reg->CreateKey(HKLM, std::string(256, 'k')), CreateKeyResult::Failed);
    std::string deep = "a";
    // "a" plus kMaxKeyDepth-1 more "\a" gives exactly kMaxKeyDepth levels; one more level fails.
    for (std::size_t i = 1; i < kMaxKeyDepth; ++i) deep += "\\a";
    EXPECT_EQ(reg->CreateKey(HKLM, deep), CreateKeyResult::Created);
    EXPECT_EQ(reg->CreateKey(HKLM, deep + "\\a"), CreateKeyResult::Failed);
}

TEST(Registry, ValuesOfEveryType) {
    auto reg = SqliteRegistry::OpenInMemory();
    // SetValue fails on a missing key and does not create it.
    EXPECT_FALSE(reg->SetValue(HKLM, "SOFTWARE\\Demo", "Count", RegistryValue::Dword(31)));  // no key
    ASSERT_EQ(reg->CreateKey(HKLM, "SOFTWARE\\Demo"), CreateKeyResult::Created);
    ASSERT_TRUE(reg->SetValue(HKLM, "SOFTWARE\\Demo", "Count", RegistryValue::Dword(31)));
    ASSERT_TRUE(reg->SetValue(HKLM, "SOFTWARE\\Demo", "Bytes", RegistryValue::Binary(std::string("\x01\xff\x07", 3))));
    // Text with true stores a trailing zero, "a\0" as two bytes; false stores just "a", and AsText
    // drops that zero.
    ASSERT_TRUE(reg->SetValue(HKLM, "SOFTWARE\\Demo", "WithZero", RegistryValue::Text("a", true)));
    ASSERT_TRUE(reg->SetValue(HKLM, "SOFTWARE\\Demo", "", RegistryValue::Text("a", false)));
    EXPECT_EQ(reg->QueryValue(HKLM, "SOFTWARE\\Demo", "count")->AsDword(), 31u);
    EXPECT_EQ(reg->QueryValue(HKLM, "SOFTWARE\\Demo", "Bytes")->data, std::string("\x01\xff\x07", 3));
    EXPECT_EQ(reg->QueryValue(HKLM, "SOFTWARE\\Demo", "WithZero")->data, std::string("a\0", 2));
    EXPECT_EQ(reg->QueryValue(HKLM, "SOFTWARE\\Demo", "")->data, "a");
    // A null string_view and "" name the same default value, here replaced by a Binary one.
    ASSERT_TRUE(reg->SetValue(HKLM, "SOFTWARE\\Demo", std::string_view(), RegistryValue::Binary({})));
    EXPECT_EQ(reg->QueryValue(HKLM, "SOFTWARE\\Demo", "")->type, RegistryType::Binary);  // the same default value
    ASSERT_TRUE(reg->SetValue(HKLM, "SOFTWARE\\Demo", "", RegistryValue::Text("a", false)));
    EXPECT_EQ(reg->QueryValue(HKLM, "SOFTWARE\\Demo", "WithZero")->AsText(), "a");
    // Writing "COUNT" replaces Count without renaming it; ValueNames lists names sorted with the
    // empty default first.
    ASSERT_TRUE(reg->SetValue(HKLM, "SOFTWARE\\Demo", "COUNT", RegistryValue::Dword(1)));
    EXPECT_EQ(reg->ValueNames(HKLM, "SOFTWARE\\Demo"), (std::vector<std::string>{"", "Bytes", "Count", "WithZero"}));
    EXPECT_TRUE(reg->DeleteValue(HKLM, "SOFTWARE\\Demo", "count"));
    EXPECT_FALSE(reg->QueryValue(HKLM, "SOFTWARE\\Demo", "Count"));
}

TEST(Registry, DeletesOnlyKeysWithoutSubkeys) {
    auto reg = SqliteRegistry::OpenInMemory();
    ASSERT_EQ(reg->CreateKey(HKLM, "SOFTWARE\\Vendor\\Product"), CreateKeyResult::Created);
    ASSERT_TRUE(reg->SetValue(HKLM, "SOFTWARE\\Vendor\\Product", "v", RegistryValue::Dword(1)));
    // Vendor still has Product below it, so it is refused.
    EXPECT_FALSE(reg->DeleteKey(HKLM, "SOFTWARE\\Vendor"));
    EXPECT_TRUE(reg->DeleteKey(HKLM, "SOFTWARE\\VENDOR\\product"));
    EXPECT_TRUE(reg->DeleteKey(HKLM, "SOFTWARE\\Vendor"));
    EXPECT_FALSE(reg->KeyExists(HKLM, "SOFTWARE\\Vendor"));
    EXPECT_FALSE(reg->DeleteKey(HKLM, ""));  // a root stays
    ASSERT_EQ(reg->CreateKey(HKLM, "SOFTWARE\\Vendor\\Product"), CreateKeyResult::Created);
    EXPECT_FALSE(reg->QueryValue(HKLM, "SOFTWARE\\Vendor\\Product", "v"));  // values went with it
}

TEST(SharedDllCounters, CountingRules) {
    auto reg = SqliteRegistry::OpenInMemory();
    const char* path = "/home/u/.local/lib/libtool.so";
    EXPECT_EQ(setupsupport::SharedDllRelease(*reg, path), -1);  // no count: nothing written
    EXPECT_FALSE(reg->QueryValue(HKLM, kSharedDllsKey, path));
    // AddRef and Release return the new count: nothing becomes 1, then 2, and Release counts back
    // 1, 0, never below 0.
    EXPECT_EQ(setupsupport::SharedDllAddRef(*reg, path), 1);
    EXPECT_EQ(setupsupport::SharedDllAddRef(*reg, path), 2);
    EXPECT_EQ(setupsupport::SharedDllRelease(*reg, path), 1);
    EXPECT_EQ(setupsupport::SharedDllRelease(*reg, path), 0);
    EXPECT_EQ(setupsupport::SharedDllRelease(*reg, path), 0);  // 0 stays 0
    EXPECT_EQ(reg->QueryValue(HKLM, kSharedDllsKey, path)->AsDword(), 0u);
    ASSERT_TRUE(reg->SetValue(HKLM, kSharedDllsKey, path, RegistryValue::Text("junk", true)));
    EXPECT_EQ(setupsupport::SharedDllAddRef(*reg, path), 1);  // unreadable counts as none
    // Forget removes the value outright rather than zeroing it.
    setupsupport::SharedDllForget(*reg, path);
    EXPECT_FALSE(reg->QueryValue(HKLM, kSharedDllsKey, path));
}

TEST(SharedDllCounters, MissingKeyCreatesNothing) {
    auto reg = SqliteRegistry::OpenInMemory(SqliteRegistry::Seed::Empty);
    // Without the counter key both calls give -1 and create neither it nor its parents.
    EXPECT_EQ(setupsupport::SharedDllAddRef(*reg, "/x.so"), -1);
    EXPECT_EQ(setupsupport::SharedDllRelease(*reg, "/x.so"), -1);
    EXPECT_FALSE(reg->KeyExists(HKLM, "SOFTWARE"));
}

TEST(RegistryStore, LocationFollowsEnvironment) {
    // Precedence, lowest first: HOME/.local/share, then XDG_DATA_HOME, then the fixed path for
    // root, with SETUP_REGISTRY overriding all.
    Environment env;
    env.variables = {{"HOME", "/home/u"}};
    EXPECT_EQ(RegistryStorePath(env), "/home/u/.local/share/kavrik-setup/registry.sqlite3");
    env.variables["XDG_DATA_HOME"] = "/data";
    EXPECT_EQ(RegistryStorePath(env), "/data/kavrik-setup/registry.sqlite3");
    env.isRoot = true;
    EXPECT_EQ(RegistryStorePath(env), "/var/lib/kavrik-setup/registry.sqlite3");
    env.variables["SETUP_REGISTRY"] = "/tmp/r.sqlite3";
    EXPECT_EQ(RegistryStorePath(env), "/tmp/r.sqlite3");
}

// Runs `body` in a child process that exits with 0 when it returns true.
pid_t Fork(const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    return pid;
}

// Two children run kRounds counter increments and key creations on one file; a lost update would
// leave the count below 2 x 150 = 300 or a P0/P1 key with fewer than 150 subkeys.
TEST(RegistryStore, TwoProcessesLoseNoUpdate) {
    testing::TempFolder dir;
    const std::string file = dir / "store/registry.sqlite3";
    constexpr int kRounds = 150;
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        // c is captured by reference, but fork copies memory at that moment, so each child keeps
        // its own value.
        children.push_back(Fork([&] {
            auto reg = SqliteRegistry::Open(file);
            for (int i = 0; i < kRounds; ++i) {
                // A negative result means the counter key was missing.
                if (setupsupport::SharedDllAddRef(*reg, "/shared.so") < 0) return false;
                if (reg->CreateKey(HKLM, "SOFTWARE\\P" + std::to_string(c) + "\\K" + std::to_string(i)) ==
                    CreateKeyResult::Failed)
                    return false;
            }
            return true;
        }));
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto reg = SqliteRegistry::Open(file);
    EXPECT_EQ(reg->QueryValue(HKLM, kSharedDllsKey, "/shared.so")->AsDword(), 2u * kRounds);
    EXPECT_EQ(reg->SubKeyNames(HKLM, "SOFTWARE\\P0").size(), std::size_t{kRounds});
    EXPECT_EQ(reg->SubKeyNames(HKLM, "SOFTWARE\\P1").size(), std::size_t{kRounds});
}

TEST(RegistryStore, KilledWriterLosesNoCommittedKey) {
    testing::TempFolder dir;
    const std::string file = dir / "registry.sqlite3";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = Fork([&] {
        close(fds[0]);
        auto reg = SqliteRegistry::Open(file);
        for (int i = 0;; ++i) {
            const std::string key = "SOFTWARE\\Crash\\K" + std::to_string(i);
            if (reg->CreateKey(HKLM, key) != CreateKeyResult::Created) return false;
            if (!reg->SetValue(HKLM, key, "n", RegistryValue::Dword(static_cast<std::uint32_t>(i)))) return false;
            // An index is reported only after both its key and value calls returned, so every
            // reported index was committed.
            if (write(fds[1], &i, sizeof i) != sizeof i) return false;
        }
    });
    // With the parent's write end closed, read returns 0 once the child dies instead of blocking
    // forever.
    close(fds[1]);
    int last = -1;
    // Reads reports until index 40 or later arrives, or the pipe ends.
    while (last < 40 && read(fds[0], &last, sizeof last) == sizeof last) {}
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Keys the writer may have committed after its last report are fine too.
    int reported = last;
    while (read(fds[0], &last, sizeof last) == sizeof last) reported = last;
    close(fds[0]);
    ASSERT_GE(reported, 40);

    auto reg = SqliteRegistry::Open(file);
    for (int i = 0; i <= reported; ++i) {
        const std::string key = "SOFTWARE\\Crash\\K" + std::to_string(i);
        ASSERT_TRUE(reg->KeyExists(HKLM, key)) << key;
        EXPECT_EQ(reg->QueryValue(HKLM, key, "n")->AsDword(), static_cast<std::uint32_t>(i));
    }
    // The store is still writable after the crash.
    EXPECT_EQ(reg->CreateKey(HKLM, "SOFTWARE\\After"), CreateKeyResult::Created);
}

}  // namespace
}  // namespace kavrik::platform
