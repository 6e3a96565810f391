// Where the installed kavrik keeps configs/ and logfiles/: its own folder when it may write
// there, else the user's data folder with the installed configs copied over.
#include "work_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kavrik::program {
namespace {

namespace fs = std::filesystem;

class WorkFolderTest : public ::testing::Test {
protected:
    static fs::path MakeRoot() {
        std::string pattern = (fs::temp_directory_path() / "kavrik-workdir-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }
    void SetUp() override {
        chmod(root.c_str(), 0755);
        fs::create_directories(install / "configs");
        fs::create_directories(home);
        Write(install / "configs" / "kavrik.txt", "INSTALLED NAMES\r\n");
        Write(install / "configs" / "kavrik.ini", "installed settings\r\n");
    }
    void TearDown() override {
        fs::permissions(install, fs::perms::owner_all);
        fs::remove_all(root);
    }
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The folder chosen by a user who owns the home but not the installation (root may write
    // anywhere, so a root test run asks as another user).
    fs::path ChosenByUser(const std::string& xdgDataHome = "") {
        if (getuid() != 0) return UsableWorkFolder(install, {home, xdgDataHome});
        chmod(root.c_str(), 0777);  // the answer is written by the other user
        const uid_t user = 65534;
        for (const auto& entry : fs::recursive_directory_iterator(home)) EXPECT_EQ(chown(entry.path().c_str(), user, user), 0);
        EXPECT_EQ(chown(home.c_str(), user, user), 0);
        const fs::path answer = root / "answer";
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(user) != 0 || setuid(user) != 0) _exit(1);
            const fs::path chosen = UsableWorkFolder(install, {home, xdgDataHome});
            std::ofstream(answer.string() + "-" + std::to_string(getpid())) << chosen.string();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return Read(answer.string() + "-" + std::to_string(child));
    }

    fs::path root = MakeRoot();
    fs::path install = root / "opt" / "KAVRIK";
    fs::path home = root / "home";
};

TEST_F(WorkFolderTest, WritableFolderIsUsedAsItIs) {
    EXPECT_EQ(UsableWorkFolder(install, {home.string(), ""}), install);
    EXPECT_FALSE(fs::exists(home / ".local"));
}

TEST_F(WorkFolderTest, ReadOnlyInstallationUsesTheUsersDataFolder) {
    fs::create_directories(home / ".local/share/kavrik/configs");
    Write(home / ".local/share/kavrik/configs/kavrik.ini", "my settings\r\n");
    fs::permissions(install, fs::perms(0555));
    const fs::path data = home / ".local" / "share" / "kavrik";
    EXPECT_EQ(ChosenByUser(), data);
    EXPECT_EQ(Read(data / "configs" / "kavrik.txt"), "INSTALLED NAMES\r\n");
    EXPECT_EQ(Read(data / "configs" / "kavrik.ini"), "my settings\r\n");  // the user's own copy stays
}

TEST_F(WorkFolderTest, XdgDataHomeIsUsedWhenAbsolute) {
    fs::permissions(install, fs::perms(0555));
    EXPECT_EQ(ChosenByUser((home / "xdg").string()), home / "xdg" / "kavrik");
    EXPECT_EQ(ChosenByUser("relative"), home / ".local" / "share" / "kavrik");
}

TEST_F(WorkFolderTest, PackagedStationNamesAreCopiedIntoAWorkFolderWithoutThem) {
    const fs::path usr = root / "usr";
    fs::create_directories(usr / "bin");
    EXPECT_EQ(SharedDataFolder(usr / "bin"), fs::path());
    fs::create_directories(usr / "share" / "kavrik");
    Write(usr / "share" / "kavrik" / "kavrik.txt", "PACKAGED NAMES\r\n");
    const fs::path shared = SharedDataFolder(usr / "bin");
    EXPECT_EQ(shared, usr / "share" / "kavrik");

    const fs::path state = root / "state";  // as a service's state folder starts: empty
    fs::create_directories(state);
    SeedStationNames(state, shared);
    EXPECT_EQ(Read(state / "configs" / "kavrik.txt"), "PACKAGED NAMES\r\n");
    Write(state / "configs" / "kavrik.txt", "MY NAMES\r\n");
    SeedStationNames(state, shared);
    EXPECT_EQ(Read(state / "configs" / "kavrik.txt"), "MY NAMES\r\n");  // the user's names stay
    SeedStationNames(install, fs::path());                              // not installed as a package
    EXPECT_EQ(Read(install / "configs" / "kavrik.txt"), "INSTALLED NAMES\r\n");
}

}  // namespace
}  // namespace kavrik::program
