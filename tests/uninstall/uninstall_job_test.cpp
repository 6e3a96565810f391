// The removal job against a real folder and a registry store, with a view that records what
// the progress box would be told and answers the shared-file questions from a script.
#include "uninstall/uninstall_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>

#include "record_fixture.h"
#include "setupsupport/file_exception.h"
#include "uninstall/command_codes.h"
#include "uninstall/process_modes.h"
#include "uninstall/removal_steps.h"

namespace kavrik::uninstall {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;

class RecordingView final : public RemovalView {
public:
    void SetRange(int total) override { Note("range " + std::to_string(total)); }
    void Advance() override {
        std::lock_guard lock(lock_);
        ++advances;
    }
    void SectionDone(int code) override { Note("section " + std::to_string(code)); }
    void RemovalDone() override { Note("done"); }
    int AskSharedFile(const std::string& path) override {
        Note("ask " + path);
        std::lock_guard lock(lock_);
        if (answers.empty()) return kAnswerNo;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override { Note(caption + ": " + text); }

    void Note(std::string event) {
        std::lock_guard lock(lock_);
        events.push_back(std::move(event));
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> asked;
        for (const auto& e : events)
            if (e.starts_with("ask ")) asked.push_back(e.substr(4));
        return asked;
    }

    std::mutex lock_;
    std::vector<std::string> events;
    std::deque<int> answers;
    int advances = 0;
};

class FakeUnregistration final : public Unregistration {
public:
    bool RunAndWait() override {
        ++runs;
        return startable;
    }
    bool startable = true;
    int runs = 0;
};

class UninstallJobTest : public ::testing::Test {
protected:
    std::unique_ptr<UninstallModel> Run(const testing::RecordSections& sections,
                                        const std::string& common = testing::kUninstallTexts) {
        inst.WriteRecord(sections, common);
        auto model = std::make_unique<UninstallModel>(inst.AppFolder());
        UninstallJob job(*model, {*inst.registry, view, unregistration}, std::chrono::milliseconds(0));
        job.Start();
        job.Wait();
        return model;
    }

    testing::Installation inst;
    RecordingView view;
    FakeUnregistration unregistration;
};

TEST_F(UninstallJobTest, CommentOnlyRecordGivesEmptyTextsAndNoSteps) {
    inst.dir.Write("app/setup.log",
                   "; made by hand\r\n;[APPFILES]\r\n[COMMON]\r\nApplication_Name=\r\n; nothing\r\n[SHAREDFILES]\r\n"
                   "[STDFILES]\r\n[APPFILES]\r\n; none\r\n[APPFOLDERS]\r\n[APPDIR]\r\n[REGENTRY]\r\n[REGDLLS]\r\n");
    UninstallModel model(inst.AppFolder());
    EXPECT_EQ(model.productName(), "");
    for (const char* key : {"1001", "1101", "1102", "1201", "1202", "1203", "1204", "1302", "1400", "1402", "1403"}) {
        EXPECT_EQ(model.Text(key), "") << key;
    }
    EXPECT_EQ(UninstallJob::TotalSteps(model.record()), 0);
    UninstallJob job(model, {*inst.registry, view, unregistration}, std::chrono::milliseconds(0));
    job.Start();
    job.Wait();
    EXPECT_EQ(view.events, (std::vector<std::string>{"range 0", "section 1034", "section 1035", "section 1036", "section 1037",
                                                     "section 1038", "section 1039", "done"}));
    EXPECT_FALSE(model.HasErrors());
}

// The groups in their order, the bar advanced once per counted line, the unregistration first.
TEST_F(UninstallJobTest, GroupsInOrderAndOneStepPerLine) {
    testing::RecordSections s;
    s.appFiles = {inst.File("app/a.txt"), inst.File("app/sub/b.txt"), inst.app + "/setup.log"};
    s.appDir = {inst.app + "/sub"};
    s.registry = {"HKCU,Software\\Torvel\\Demo"};
    s.dlls = {inst.app + "/lib.so"};
    inst.registry->CreateKey(RegistryRoot::CurrentUser, "Software\\Torvel\\Demo");
    auto model = Run(s);
    EXPECT_EQ(view.events, (std::vector<std::string>{"range 5", "section 1034", "section 1035", "section 1036", "section 1037",
                                                     "section 1038", "section 1039", "done"}));
    EXPECT_EQ(view.advances, 5);
    EXPECT_EQ(unregistration.runs, 1);
    EXPECT_FALSE(fs::exists(inst.app + "/sub"));
    // Not listed, but the folder of the record's own path: it goes once empty.
    EXPECT_FALSE(fs::exists(inst.app));
    EXPECT_FALSE(inst.registry->KeyExists(RegistryRoot::CurrentUser, "Software\\Torvel\\Demo"));
    EXPECT_TRUE(inst.registry->KeyExists(RegistryRoot::CurrentUser, "Software\\Torvel"));
    EXPECT_FALSE(model->HasErrors());
}

TEST_F(UninstallJobTest, UnregistrationThatCannotStartIsReportedAndTheJobGoesOn) {
    unregistration.startable = false;
    testing::RecordSections s;
    s.appFiles = {inst.File("app/a.txt")};
    Run(s);
    ASSERT_GE(view.events.size(), 2u);
    EXPECT_EQ(view.events[1], "Error: Cannot unregister DLL");
    EXPECT_EQ(view.events.back(), "done");
    EXPECT_FALSE(fs::exists(inst.app + "/a.txt"));
}

// A count 2 -> 1 stays unasked, 1 -> 0 asks; "No to All" stops the questions for both shared
// sections and keeps those files; a file without a count goes without a question.
TEST_F(UninstallJobTest, SharedCountsAndNoToAll) {
    const std::string stillUsed = inst.File("common/still.so");
    const std::string first = inst.File("common/first.so");
    const std::string second = inst.File("common/second.so");
    const std::string system = inst.File("sys/second.dat");
    const std::string uncounted = inst.File("sys/uncounted.dat");
    inst.SetCount(stillUsed, 2);
    inst.SetCount(first, 1);
    inst.SetCount(second, 1);
    inst.SetCount(system, 1);
    view.answers = {kAnswerNoToAll};
    testing::RecordSections s;
    s.shared = {stillUsed, first, second};
    s.system = {system, uncounted};
    auto model = Run(s);

    EXPECT_EQ(view.Asked(), std::vector<std::string>{first});
    EXPECT_EQ(inst.Count(stillUsed), 1u);
    for (const auto& kept : {stillUsed, first, second, system}) EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_EQ(inst.Count(first), 0u);
    EXPECT_EQ(inst.Count(system), 0u);
    EXPECT_FALSE(fs::exists(uncounted));
    EXPECT_FALSE(model->HasErrors());
}

// The other answers: "&Yes" and "&No" hold for one file; "Yes to &All" for the rest. A removed
// file's count goes too.
TEST_F(UninstallJobTest, SharedAnswersYesNoYesToAll) {
    std::vector<std::string> files;
    for (const char* name : {"a.so", "b.so", "c.so", "d.so"}) {
        files.push_back(inst.File(std::string("common/") + name));
        inst.SetCount(files.back(), 1);
    }
    view.answers = {kAnswerYes, kAnswerNo, kAnswerYesToAll};
    testing::RecordSections s;
    s.shared = {files[0], files[1], files[2]};
    s.system = {files[3]};
    Run(s);
    EXPECT_EQ(view.Asked(), (std::vector<std::string>{files[0], files[1], files[2]}));
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_FALSE(inst.Count(files[0]).has_value());
    EXPECT_TRUE(fs::exists(files[1]));
    EXPECT_EQ(inst.Count(files[1]), 0u);
    EXPECT_FALSE(fs::exists(files[2]));
    EXPECT_FALSE(fs::exists(files[3]));
    EXPECT_FALSE(inst.Count(files[3]).has_value());
}

// A shared file already gone is not asked about.
TEST_F(UninstallJobTest, SharedFileAlreadyGoneIsNotAsked) {
    const std::string gone = inst.dir / "common/gone.so";
    inst.SetCount(gone, 1);
    testing::RecordSections s;
    s.shared = {gone};
    auto model = Run(s);
    EXPECT_TRUE(view.Asked().empty());
    EXPECT_FALSE(model->HasErrors());
}

TEST_F(UninstallJobTest, ApplicationFilesAndFolders) {
    const std::string readOnly = inst.File("app/readonly.txt");
    chmod(readOnly.c_str(), 0444);
    const std::string missing = inst.app + "/missing.txt";
    const std::string notAFile = inst.app + "/data";  // a folder listed as a file cannot be deleted
    fs::create_directories(notAFile);
    const std::string userFile = inst.File("app/docs/user-notes.txt");
    testing::RecordSections s;
    s.appFiles = {readOnly, missing, notAFile};
    s.appDir = {inst.app + "/docs", notAFile};
    auto model = Run(s);
    EXPECT_FALSE(fs::exists(readOnly));
    EXPECT_FALSE(fs::exists(notAFile));  // removed as the empty folder it is
    EXPECT_TRUE(fs::exists(userFile));
    EXPECT_EQ(model->Errors(),
              (std::vector<std::string>{"File not deleted: \"" + notAFile + "\" (Is a directory)",
                                        "Folder not removed: \"" + inst.app + "/docs\" (\"user-notes.txt\" is in it)"}));
}

// The application folders inside the installation folder are the product's: what the program
// wrote there goes with them, through no symbolic link. One outside goes only when empty.
TEST_F(UninstallJobTest, ApplicationFoldersInsideTheInstallationGoWithWhatTheyHold) {
    const std::string elsewhere = inst.File("elsewhere/keep.txt", "not the product's");
    inst.File("app/configs/kavrik.dat", "table");
    inst.File("app/logfiles/May05.txt", "log");
    inst.File("app/logfiles/old/Am.log", "older log");
    fs::create_directory_symlink(inst.dir / "elsewhere", inst.app + "/logfiles/link");
    const std::string outside = inst.File("shared/notes.txt", "the user's");
    testing::RecordSections s;
    s.appFiles = {inst.File("app/demo"), inst.app + "/setup.log"};
    s.appDir = {inst.app + "/configs", inst.app + "/logfiles", inst.dir / "shared", inst.app};
    auto model = Run(s);
    EXPECT_FALSE(fs::exists(inst.app));
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(model->Errors(),
              std::vector<std::string>{"Folder not removed: \"" + (inst.dir / "shared") + "\" (\"notes.txt\" is in it)"});
}

// The installation folder of a reinstallation into an existing folder is not listed; what is
// left in it keeps the run from counting as a success.
TEST_F(UninstallJobTest, InstallationFolderThatStaysIsListed) {
    const std::string leftover = inst.File("app/.demo.Ab12Cd");  // a temporary file setup left when killed
    testing::RecordSections s;
    s.appFiles = {inst.File("app/demo"), inst.app + "/setup.log"};
    auto model = Run(s);
    EXPECT_TRUE(fs::exists(leftover));
    EXPECT_EQ(model->Errors(), std::vector<std::string>{"Folder not removed: \"" + inst.app + "\" (\".demo.Ab12Cd\" is in it)"});
}

// Nothing is removed through a symbolic link that stands where the installation had a folder:
// files of the folder it leads to stay, and each path is listed with the reason.
TEST(UninstallSymlinkTest, NothingIsRemovedThroughASymbolicLink) {
    struct Case {
        const char* name;
        const char* linked;  // the folder replaced by a link, relative to the scratch folder
        bool listed;         // the record lists the folder itself (not so for the installation folder)
    };
    const Case cases[] = {
        {"a folder of the installation", "app/images", true},
        {"the menu folder", "menu/Demo", true},
        {"the installation folder", "app", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Installation inst;
        const std::string elsewhere = inst.dir / "elsewhere";
        const std::string precious = inst.File("elsewhere/pic.png", "not setup's");
        const std::string alsoPrecious = inst.File("elsewhere/Demo.desktop", "not setup's either");
        const std::string alsoReadme = inst.File("elsewhere/readme.txt", "the user's own");
        testing::RecordSections s;
        s.appFiles = {inst.app + "/images/pic.png", inst.dir / "menu/Demo/Demo.desktop", inst.app + "/readme.txt",
                      inst.app + "/setup.log"};
        s.appFolders = {inst.dir / "menu/Demo"};
        s.appDir = {inst.app + "/images"};
        const std::string record = testing::RecordFile(s);
        const std::string linked = inst.dir / c.linked;
        fs::create_directories(inst.dir / "menu");
        fs::remove_all(linked);
        fs::create_directory_symlink(elsewhere, linked);
        fs::create_directories(inst.app);
        inst.dir.Write("app/setup.log", record);
        if (std::string(c.linked) != "app") inst.File("app/readme.txt", "setup's");

        UninstallModel model(inst.AppFolder());
        RecordingView view;
        FakeUnregistration unregistration;
        UninstallJob job(model, {*inst.registry, view, unregistration}, std::chrono::milliseconds(0));
        job.Start();
        job.Wait();

        for (const auto& kept : {precious, alsoPrecious, alsoReadme}) EXPECT_TRUE(fs::exists(kept)) << kept;
        EXPECT_TRUE(fs::is_symlink(linked));
        const std::string why = " (\"" + linked + "\" is a symbolic link)";
        const auto errors = model.Errors();
        const auto listed = [&](const std::string& line) {
            return std::find(errors.begin(), errors.end(), line) != errors.end();
        };
        for (const auto& path : s.appFiles) {
            if (path.starts_with(linked + "/")) {
                EXPECT_TRUE(listed("File not deleted: \"" + path + "\"" + why)) << path;
            }
        }
        if (c.listed) {
            EXPECT_TRUE(listed("Folder not removed: \"" + linked + "\"" + why));
        }
        if (std::string(c.linked) != "app") {
            EXPECT_FALSE(fs::exists(inst.app + "/readme.txt"));
        }
    }
}

// A record that is cut short, random bytes, or empty is no record: it is refused as a missing
// one is, so the job never runs on half a list.
TEST(UninstallModelTest, DamagedRecordIsRefusedAsAMissingOne) {
    testing::RecordSections s;
    s.appFiles = {"/opt/Demo/demo", "/opt/Demo/setup.log"};
    s.appDir = {"/opt/Demo"};
    const std::string whole = testing::RecordFile(s);
    testing::RecordSections relative;
    relative.appFiles = {"demo"};
    std::string random(700, '\0');
    std::uint32_t x = 7;
    for (auto& b : random) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 23);
    }
    const std::pair<const char*, std::string> cases[] = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"cut inside its last line", whole.substr(0, whole.size() - 3)},
        {"random bytes", random},
        {"empty", ""},
        {"a path that is not absolute", testing::RecordFile(relative)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        testing::Installation inst;
        inst.dir.Write("app/setup.log", bytes);
        EXPECT_FALSE(RecordText(bytes).Complete());
        EXPECT_THROW(UninstallModel(inst.AppFolder()), setupsupport::FileException);
    }
    EXPECT_TRUE(RecordText(whole).Complete());
}

// A worker killed before it deleted its copy leaves it in the temporary folder; the next
// launcher removes it, and only what is surely such a copy.
TEST(WorkerCopyTest, StaleCopiesGoAndNothingElse) {
    testing::TempFolder dir;
    const auto copy = [&](const std::string& name, mode_t mode, bool old) {
        dir.Write(name,
                  "\x7f"
                  "ELF");
        chmod((dir / name).c_str(), mode);
        if (old) {
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
            utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
        }
    };
    copy("DelAb12Cd", 0700, true);   // stale
    copy("DelFresh1", 0700, false);  // a worker just started
    copy("DelHeld01", 0700, true);   // a worker that runs
    copy("DelNotMin", 0644, true);   // not made by a launcher
    copy("Del12345", 0700, true);    // not the name's pattern
    copy("Delete.txt", 0700, true);
    dir.Write("target", "someone else's");
    fs::create_symlink(dir / "target", dir / "DelLink01");
    const int held = HoldWorkerCopy(dir / "DelHeld01");
    ASSERT_GE(held, 0);
    EXPECT_EQ(RemoveStaleWorkerCopies(dir.path()), 1);
    close(held);
    EXPECT_FALSE(fs::exists(dir / "DelAb12Cd"));
    for (const char* kept : {"DelFresh1", "DelHeld01", "DelNotMin", "Del12345", "Delete.txt", "target"}) {
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "DelLink01"));
    // Once its worker has ended, the held copy goes too.
    EXPECT_EQ(RemoveStaleWorkerCopies(dir.path()), 1);
    EXPECT_FALSE(fs::exists(dir / "DelHeld01"));
}

// The registry lines: only keys below a parent go, never a top-level key, never one named
// SOFTWARE, and only under the four root names written exactly.
TEST_F(UninstallJobTest, RegistryKeysThatMayGo) {
    struct Case {
        const char* line;
        RegistryRoot root;
        const char* key;
        bool removed;
    };
    const Case cases[] = {
        {"HKLM,SOFTWARE", RegistryRoot::LocalMachine, "SOFTWARE", false},
        {"HKCU,Software\\Vendor\\SOFTWARE", RegistryRoot::CurrentUser, "Software\\Vendor\\SOFTWARE", false},
        {"HKCU,Software\\Vendor\\software", RegistryRoot::CurrentUser, "Software\\Vendor\\software", false},
        {"HKLM,SOFTWARE\\Vendor\\Product", RegistryRoot::LocalMachine, "SOFTWARE\\Vendor\\Product", true},
        {"HKCR,.hfd", RegistryRoot::ClassesRoot, ".hfd", false},
        {"hkcu,Software\\Lower\\Case", RegistryRoot::CurrentUser, "Software\\Lower\\Case", false},
        {"HKU,.DEFAULT\\Demo", RegistryRoot::Users, ".DEFAULT\\Demo", true},
        {"HKCR,Demo.Log\\shell", RegistryRoot::ClassesRoot, "Demo.Log\\shell", true},
    };
    testing::RecordSections s;
    for (const auto& c : cases) {
        inst.registry->CreateKey(c.root, c.key);
        s.registry.push_back(c.line);
    }
    Run(s);
    for (const auto& c : cases) EXPECT_EQ(inst.registry->KeyExists(c.root, c.key), !c.removed) << c.line;
    EXPECT_TRUE(inst.registry->KeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\Vendor"));
}

TEST_F(UninstallJobTest, KeyWithSubkeysStays) {
    inst.registry->CreateKey(RegistryRoot::CurrentUser, "Software\\Vendor\\Product\\Child");
    RemoveRegistryKey(*inst.registry, "HKCU,Software\\Vendor\\Product");
    EXPECT_TRUE(inst.registry->KeyExists(RegistryRoot::CurrentUser, "Software\\Vendor\\Product"));
}

// The record disappearing between the confirmation and the job stops the job; the box still
// hears the end, and why is listed.
TEST_F(UninstallJobTest, JobStoppedByAnExceptionStillEnds) {
    inst.WriteRecord({});
    UninstallModel model(inst.AppFolder());
    fs::remove(model.recordPath());
    UninstallJob job(model, {*inst.registry, view, unregistration}, std::chrono::milliseconds(0));
    job.Start();
    job.Wait();
    EXPECT_EQ(view.events, std::vector<std::string>{"done"});
    EXPECT_EQ(model.Errors(), std::vector<std::string>{"Can not open file: \"" + model.recordPath() + "\""});
}

TEST(UninstallModelTest, ProductNameIsInsertedOnce) {
    testing::Installation inst;
    testing::RecordSections s;
    s.product = "Demo %1 Pro";
    inst.WriteRecord(s, "1102=Remove %1 and %1?\r\n1202=\\tStart\\rNext\r\n");
    UninstallModel model(inst.AppFolder());
    EXPECT_EQ(model.TextWithProduct("1102"), "Remove Demo %1 Pro and %1?");
    EXPECT_EQ(model.TextWithProduct("1202"), "\tStart\n\rNext");
    EXPECT_EQ(ReplaceFirst("%1 in %2", "%1", "a%2"), "a%2 in %2");
}

TEST(UninstallModelTest, RecordThatCannotBeOpenedThrows) {
    testing::TempFolder dir;
    EXPECT_THROW(UninstallModel(dir.path() + "/"), setupsupport::FileException);
}

// The application folder comes from an argument cut after its last "/".
TEST(UninstallModelTest, ApplicationFolderIsCutAfterTheLastSlash) {
    EXPECT_EQ(CutAfterLastSlash("/opt/Kavrik/KAVRIK/ "), "/opt/Kavrik/KAVRIK/");
    EXPECT_EQ(CutAfterLastSlash("/opt/Kavrik/KAVRIK/uninstall"), "/opt/Kavrik/KAVRIK/");
    EXPECT_EQ(CutAfterLastSlash("uninstall"), "uninstall");
}

// Without permission to delete (not root), a write-protected file in a write-protected folder
// is deleted all the same, and the folder keeps its mode.
TEST(RemovalStepsTest, WriteProtectedFileInWriteProtectedFolder) {
    testing::TempFolder dir;
    const std::string folder = dir / "ro";
    fs::create_directories(folder);
    dir.Write("ro/file.txt", "x");
    dir.Write("ro/other.txt", "x");
    const std::string file = folder + "/file.txt";
    chmod(file.c_str(), 0444);
    chmod(folder.c_str(), 0555);
    const auto removeAs = [&](uid_t user) {
        const pid_t child = fork();
        if (child == 0) {
            if (user != 0 && (setgid(user) != 0 || setuid(user) != 0)) _exit(10);
            _exit(static_cast<int>(DeleteApplicationFile(file)));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Root may delete anything: the case only shows as another user, who owns the files.
    uid_t user = getuid();
    if (user == 0) {
        user = 65534;
        chmod(dir.path().c_str(), 0755);
        for (const auto& p : {folder, file, folder + "/other.txt"}) ASSERT_EQ(chown(p.c_str(), user, user), 0);
    }
    EXPECT_EQ(removeAs(user), static_cast<int>(FileRemoval::Deleted));
    EXPECT_FALSE(fs::exists(file));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0555u);
    EXPECT_EQ(removeAs(user), static_cast<int>(FileRemoval::Missing));
    chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace kavrik::uninstall
