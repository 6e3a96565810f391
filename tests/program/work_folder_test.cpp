// Where kavrik keeps its configuration files and logs: a work folder when there is one it may
// write, else the user's configuration and data folders with the work folder's configs copied.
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

// Each test gets a fresh root folder holding an installation with configs/kavrik.txt and
// kavrik.ini, and a home folder for the user.
class WorkFolderTest : public ::testing::Test {
protected:
    // mkdtemp creates a folder with a unique name from the XXXXXX pattern; a failure throws, so no
    // test runs without its own root.
    static fs::path MakeRoot() {
        std::string pattern = (fs::temp_directory_path() / "kavrik-workdir-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }
    void SetUp() override {
        // Opened to 0755 so a user other than the owner can reach the folders under root.
        chmod(root.c_str(), 0755);
        fs::create_directories(install / "configs");
        fs::create_directories(home);
        Write(install / "configs" / "kavrik.txt", "INSTALLED NAMES\r\n");
        Write(install / "configs" / "kavrik.ini", "installed settings\r\n");
    }
    void TearDown() override {
        // The tests make the installation read-only, which would keep remove_all from deleting
        // what is inside it, so owner rights are given back first.
        fs::permissions(install, fs::perms::owner_all);
        fs::remove_all(root);
    }
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The folders chosen by a user who owns the home but not the installation (root may write
    // anywhere, so a root test run asks as another user).
    WorkFolders ChosenByUser(const UserFolders& user) {
        // A non-root user asks directly, with the installation as the current folder and given set
        // to true.
        if (getuid() != 0) return ChooseWorkFolders(install, true, {}, user);
        chmod(root.c_str(), 0777);  // the answer is written by the other user
        const uid_t id = 65534;
        // The other user must own the home and everything in it to be able to write its own
        // folders there.
        for (const auto& entry : fs::recursive_directory_iterator(home)) EXPECT_EQ(chown(entry.path().c_str(), id, id), 0);
        EXPECT_EQ(chown(home.c_str(), id, id), 0);
        const fs::path answer = root / "answer";
        const pid_t child = fork();
        if (child == 0) {
            // The group is dropped before the user, since after setuid the process could no longer
            // change its group; exit status 1 marks a failed switch.
            if (setgid(id) != 0 || setuid(id) != 0) _exit(1);
            const WorkFolders chosen = ChooseWorkFolders(install, true, {}, user);
            // The answer file is named by the child's process id, with the configs folder on the
            // first line and the logs folder on the second.
            std::ofstream(answer.string() + "-" + std::to_string(getpid())) << chosen.configs.string() << '\n'
                                                                            << chosen.logs.string();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(answer.string() + "-" + std::to_string(child));
        std::string configs, logs;
        std::getline(in, configs);
        std::getline(in, logs);
        // If the child wrote no answer, both paths come back empty and the test's comparison
        // fails.
        return {configs, logs};
    }
    // Only the home is given: empty strings stand for unset XDG folders.
    WorkFolders ChosenByUser() { return ChosenByUser({home.string(), "", ""}); }

    fs::path root = MakeRoot();
    fs::path install = root / "opt" / "KAVRIK";
    fs::path home = root / "home";
};

TEST_F(WorkFolderTest, WritableFolderIsUsedAsItIs) {
    // With a writable installation given as the work folder, configs sit inside it, logs go to it,
    // and nothing is created in the home.
    EXPECT_EQ(ChooseWorkFolders(install, true, {}, {home.string(), "", ""}), (WorkFolders{install / "configs", install}));
    EXPECT_FALSE(fs::exists(home / ".local"));
    EXPECT_FALSE(fs::exists(home / ".config"));
}

// Which folder wins: --workdir, then the current folder with configs/, then the program's folder
// with configs/, then the user's own folders.
TEST_F(WorkFolderTest, TheWorkFolderIsTheFirstOfTheGivenCurrentAndProgramFolders) {
    const fs::path current = root / "current";
    const fs::path program = root / "program";
    const fs::path userConfigs = home / ".config" / "kavrik";
    const fs::path userData = home / ".local" / "share" / "kavrik";
    struct Case {
        const char* name;
        bool given, currentHasConfigs, programHasConfigs;
        WorkFolders expected;
    };
    // The cases go in order of precedence: a given work folder wins even without configs/, and the
    // user's folders are used only when neither the current nor the program folder has configs/.
    const Case cases[] = {
        {"--workdir without configs/", true, false, true, {current / "configs", current}},
        {"current folder with configs/", false, true, true, {current / "configs", current}},
        {"program folder with configs/", false, false, true, {program / "configs", program}},
        {"no work folder", false, false, false, {userConfigs, userData}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty folders, so nothing created by one case decides the next.
        for (const fs::path& folder : {current, program, home}) fs::remove_all(folder);
        fs::create_directories(home);
        fs::create_directories(current);
        fs::create_directories(program);
        if (c.currentHasConfigs) fs::create_directories(current / "configs");
        if (c.programHasConfigs) {
            fs::create_directories(program / "configs");
            Write(program / "configs" / "kavrik.txt", "PROGRAM NAMES\r\n");
        }
        EXPECT_EQ(ChooseWorkFolders(current, c.given, program, {home.string(), "", ""}), c.expected);
        // The user's logfiles folder is created only in the case where the user's folders are
        // chosen.
        EXPECT_EQ(fs::is_directory(userData / "logfiles"), c.expected.logs == userData);
    }
}

TEST_F(WorkFolderTest, ReadOnlyInstallationUsesTheUsersFolders) {
    // Before, the user's copy of the configuration lived in the data folder: it comes along.
    fs::create_directories(home / ".local/share/kavrik/configs");
    Write(home / ".local/share/kavrik/configs/kavrik.ini", "my settings\r\n");
    // 0555 makes the installation read-only, so it cannot be the work folder.
    fs::permissions(install, fs::perms(0555));
    const fs::path configs = home / ".config" / "kavrik";
    const fs::path data = home / ".local" / "share" / "kavrik";
    EXPECT_EQ(ChosenByUser(), (WorkFolders{configs, data}));
    // The installation's names file is copied into the user's configs, while the user's older
    // settings are kept in place of the installation's.
    EXPECT_EQ(Read(configs / "kavrik.txt"), "INSTALLED NAMES\r\n");
    EXPECT_EQ(Read(configs / "kavrik.ini"), "my settings\r\n");  // the user's own copy stays
    EXPECT_TRUE(fs::is_directory(data / "logfiles"));
    // After the user edits the names, a second choice must not copy the installation's file over
    // them.
    Write(configs / "kavrik.txt", "MY NAMES\r\n");
    EXPECT_EQ(ChosenByUser(), (WorkFolders{configs, data}));
    EXPECT_EQ(Read(configs / "kavrik.txt"), "MY NAMES\r\n");
}

// Absolute XDG folders get a kavrik subfolder; relative ones are ignored and the folders under the
// home are used.
TEST_F(WorkFolderTest, XdgFoldersAreUsedWhenAbsolute) {
    fs::permissions(install, fs::perms(0555));
    EXPECT_EQ(ChosenByUser({home.string(), (home / "data").string(), (home / "conf").string()}),
              (WorkFolders{home / "conf" / "kavrik", home / "data" / "kavrik"}));
    EXPECT_EQ(ChosenByUser({home.string(), "relative", "relative"}),
              (WorkFolders{home / ".config" / "kavrik", home / ".local" / "share" / "kavrik"}));
}

TEST_F(WorkFolderTest, PackagedStationNamesAreCopiedIntoAWorkFolderWithoutThem) {
    const fs::path usr = root / "usr";
    fs::create_directories(usr / "bin");
    // Without share/kavrik/kavrik.txt beside bin there is no shared data folder, and the result is
    // an empty path.
    EXPECT_EQ(SharedDataFolder(usr / "bin"), fs::path());
    fs::create_directories(usr / "share" / "kavrik");
    Write(usr / "share" / "kavrik" / "kavrik.txt", "PACKAGED NAMES\r\n");
    const fs::path shared = SharedDataFolder(usr / "bin");
    EXPECT_EQ(shared, usr / "share" / "kavrik");

    const fs::path state = root / "state";  // as a service's state folder starts: empty
    fs::create_directories(state);
    // Into an empty state folder the packaged names file is copied, creating configs as needed.
    SeedStationNames(state / "configs", shared);
    EXPECT_EQ(Read(state / "configs" / "kavrik.txt"), "PACKAGED NAMES\r\n");
    Write(state / "configs" / "kavrik.txt", "MY NAMES\r\n");
    SeedStationNames(state / "configs", shared);
    EXPECT_EQ(Read(state / "configs" / "kavrik.txt"), "MY NAMES\r\n");  // the user's names stay
    // With an empty shared folder nothing is copied and the names already there stay.
    SeedStationNames(install / "configs", fs::path());                  // not installed as a package
    EXPECT_EQ(Read(install / "configs" / "kavrik.txt"), "INSTALLED NAMES\r\n");
}

}  // namespace
}  // namespace kavrik::program
