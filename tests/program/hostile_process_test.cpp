// The kavrik program as a subprocess under hostile conditions, one row per situation: signals
// while its output or input is stuck, standard descriptors that are closed or not what they
// should be, configuration files that are not files, a system table that must be saved where
// its link points or not at all, and output that cannot be written. Each row says the exit
// status, the exact error output and, where it matters, what became of configs/kavrik.dat.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "signal_ready.h"

namespace kavrik {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kDemo = fs::path(KAVRIK_SAMPLES_DIR) / "demo.wav";
constexpr std::size_t kTableBytes = 23568;
const std::string kClock = "2024-05-05 13:00:00";  // the daily log is logfiles/May05.txt

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

struct WorkDir {
    fs::path path =
        fs::temp_directory_path() / ("kavrik-hostile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    WorkDir() {
        fs::remove_all(path);
        fs::create_directories(path / "configs");
    }
    ~WorkDir() {
        std::error_code ignored;
        fs::permissions(path / "configs", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    fs::path Table() const { return path / "configs" / "kavrik.dat"; }
    static inline int counter = 0;
};

struct Outcome {
    bool hung = false;  // killed after the time limit
    bool exited = false;
    int status = -1;  // exit status, or the signal that ended it
    double secondsAfterSignal = 0;
};

struct Launch {
    pid_t pid = -1;
    Clock::time_point signalled;

    // argv[0] is the program; stdin/stdout/stderr as given (-1: closed in the child). No home
    // folder to fall back on, so the working folder given is the one used. `variables`
    // ("NAME=value") take the place of the test's own.
    Launch(const std::vector<std::string>& argv, int in, int out, int err, const std::vector<std::string>& variables = {}) {
        std::vector<std::string> environment;
        const auto replaced = [&](std::string_view entry) {
            if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0) return true;
            for (const std::string& v : variables)
                if (entry.substr(0, entry.find('=') + 1) == v.substr(0, v.find('=') + 1)) return true;
            return false;
        };
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry(*e);
            if (!replaced(entry)) environment.emplace_back(entry);
        }
        environment.emplace_back("HOME=/proc/kavrik-no-home");
        environment.insert(environment.end(), variables.begin(), variables.end());
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid = ::fork();
        if (pid != 0) return;
        auto place = [](int fd, int target) {
            if (fd < 0) {
                ::close(target);
            } else if (fd != target) {
                ::dup2(fd, target);
            }
        };
        place(in, 0);
        place(out, 1);
        place(err, 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }

    void Signal(int signal) {
        signalled = Clock::now();
        ::kill(pid, signal);
    }

    Outcome Wait(std::chrono::seconds limit) {
        Outcome o;
        const auto deadline = Clock::now() + limit;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                o.hung = true;
                return o;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (signalled != Clock::time_point{})
            o.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - signalled).count();
        o.exited = WIFEXITED(status);
        o.status = o.exited ? WEXITSTATUS(status) : WTERMSIG(status);
        return o;
    }
};

// A pipe whose ends the test hands out; closed when the object goes.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() { CloseRead(), CloseWrite(); }
    void CloseRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// The system table the demo teaches a fresh working folder: what every save below must write.
const std::string& DemoTable() {
    static const std::string table = [] {
        WorkDir dir;
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        Launch run({KAVRIK_PROGRAM, "--input", kDemo.string(), "--workdir", dir.path.string()}, null, null, null);
        run.Wait(std::chrono::seconds(60));
        ::close(null);
        return Read(dir.Table());
    }();
    return table;
}

// How the program is started and what happens to it while it runs.
enum class In { Inherited, Closed, Directory, StalledPipe };
enum class Out { File, Full, Closed, StalledPipe, ReaderGone };

struct Case {
    std::string name = {};
    std::vector<std::string> arguments = {};  // "@W@" stands for the working folder
    In in = In::Inherited;
    Out out = Out::File;
    int signal = 0;  // sent once the program is stuck (or after a moment)
    std::function<void(const fs::path& work)> prepare = [](const fs::path&) {};
    int status = 0;
    std::vector<std::string> errLines = {};  // the whole error output, "@W@" for the working folder
    std::function<void(const fs::path& work)> check = [](const fs::path&) {};
    bool asOtherUser = false;                   // run as nobody when the test runs as root
    std::vector<std::string> environment = {};  // "NAME=value" in place of the test's own
    // The signal waits for the error output's first line (at most 30 s): what the row checks
    // must have happened before the stop, however slowly a loaded machine gets there.
    bool signalAfterErrorLine = false;
};

std::string Expand(std::string text, const fs::path& work) {
    for (std::size_t at; (at = text.find("@W@")) != std::string::npos;) text.replace(at, 3, work.string());
    return text;
}

// The first `bytes` of the demo recording: its header and about ten seconds of audio.
std::string DemoHead(std::size_t bytes) { return Read(kDemo).substr(0, bytes); }

void ExpectTable(const fs::path& file) {
    const std::string table = Read(file);
    EXPECT_EQ(table.size(), kTableBytes);
    EXPECT_TRUE(table == DemoTable()) << file << " does not hold the table the demo teaches";
}

void RunCase(const Case& c) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    const fs::path& work = dir.path;
    c.prepare(work);
    std::vector<std::string> argv;
    if (c.asOtherUser && ::geteuid() == 0) {
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        if (!fs::exists(argv[0])) GTEST_SKIP() << "setpriv is needed to run as another user";
    }
    argv.push_back(KAVRIK_PROGRAM);
    for (const std::string& a : c.arguments) argv.push_back(Expand(a, work));
    bool hasWorkdir = false;
    for (const std::string& a : c.arguments) hasWorkdir = hasWorkdir || a == "--workdir";
    if (!hasWorkdir) argv.insert(argv.end(), {"--workdir", work.string()});

    const fs::path errFile = work / "stderr";
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Pipe inPipe, outPipe;
    int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (c.in == In::Closed) {
        ::close(in);
        in = -1;
    } else if (c.in == In::Directory) {
        ::close(in);
        in = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
    } else if (c.in == In::StalledPipe) {
        ::close(in);
        in = inPipe.read;
    }
    int out = -1;
    if (c.out == Out::File) out = ::open((work / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (c.out == Out::Full) out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (c.out == Out::StalledPipe || c.out == Out::ReaderGone) {
        ::fcntl(outPipe.write, F_SETPIPE_SZ, 4096);
        out = outPipe.write;
    }

    Launch run(argv, in, out, err, c.environment);
    for (const int fd : {in, err})
        if (fd >= 0) ::close(fd);
    if (c.out == Out::File || c.out == Out::Full) ::close(out);
    outPipe.CloseWrite();
    inPipe.CloseRead();
    if (c.out == Out::ReaderGone) outPipe.CloseRead();

    // A FIFO named by the arguments gets a writer that sends the demo's first ten seconds and
    // then sleeps (unless the row wants nobody to open it at all).
    int fifoWriter = -1;
    if (fs::exists(work / "fifo") && c.prepare && c.name.find("nobody opens") == std::string::npos) {
        fifoWriter = ::open((work / "fifo").c_str(), O_WRONLY | O_CLOEXEC);
        const std::string head = DemoHead(144044);
        EXPECT_EQ(::write(fifoWriter, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    }
    if (c.in == In::StalledPipe) {
        const std::string head = DemoHead(144044).substr(44);  // raw samples
        EXPECT_EQ(::write(inPipe.write, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    }
    if (c.signal != 0) {
        if (c.out == Out::StalledPipe) {
            // A pipe of one page: the first piece of text fills it, and nobody reads it.
            int queued = 0;
            for (int i = 0; i < 1000 && queued == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ::ioctl(outPipe.read, FIONREAD, &queued);
            }
            EXPECT_GT(queued, 0) << "nothing was written";
        }
        if (c.signalAfterErrorLine)
            for (int i = 0; i < 3000 && Read(errFile).find('\n') == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(testing::WaitUntilCaught(run.pid, c.signal));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        run.Signal(c.signal);
    }
    const Outcome o = run.Wait(std::chrono::seconds(c.signal != 0 ? 5 : 60));
    if (fifoWriter >= 0) ::close(fifoWriter);

    ASSERT_FALSE(o.hung) << "still running: killed";
    EXPECT_TRUE(o.exited) << "ended by signal " << o.status;
    EXPECT_EQ(o.status, c.status);
    if (c.signal != 0) {
        EXPECT_LT(o.secondsAfterSignal, 5.0);
    }
    std::string expected;
    for (const std::string& line : c.errLines) expected += Expand(line, work) + "\n";
    EXPECT_EQ(Read(errFile), expected);
    c.check(work);
}

const auto kTableSaved = [](const fs::path& w) { ExpectTable(w / "configs" / "kavrik.dat"); };
const auto kNoTable = [](const fs::path& w) { EXPECT_FALSE(fs::exists(w / "configs" / "kavrik.dat")); };

// Runs that end early have not heard the demo's table yet. They start from a table of a later
// version (which the demo's cannot replace), dated long ago, and must write it back.
std::string SeedTable() {
    std::string table = DemoTable();
    table[8] = '\xa0';  // version 0xfa0
    table[9] = '\x0f';
    return table;
}
const auto kSeed = [](const fs::path& w) {
    Write(w / "configs" / "kavrik.dat", SeedTable());
    fs::last_write_time(w / "configs" / "kavrik.dat", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
};
const auto kSeedWrittenBack = [](const fs::path& w) {
    const fs::path table = w / "configs" / "kavrik.dat";
    EXPECT_TRUE(Read(table) == SeedTable()) << "the table read at the start was not kept";
    EXPECT_GT(fs::last_write_time(table), fs::file_time_type::clock::now() - std::chrono::hours(1)) << "the table was not saved";
};

// 1 and 8: every stop signal ends the program within moments whatever its I/O is doing; the
// table is saved and the status is 0. A reader that goes away ends it quietly, table saved.
TEST(KavrikHostile, SignalsEndTheProgramWhateverItsInputAndOutputAreDoing) {
    const auto fifo = [](const fs::path& w) { ASSERT_EQ(::mkfifo((w / "fifo").c_str(), 0644), 0); };
    const std::vector<Case> cases = {
        {.name = "SIGINT, standard output a pipe nobody reads",
         .arguments = {"--input", kDemo.string(), "--show", "all"},
         .out = Out::StalledPipe,
         .signal = SIGINT,
         .prepare = kSeed,
         .check = kSeedWrittenBack},
        {.name = "SIGTERM, input a FIFO whose writer sleeps",
         .arguments = {"--input", "@W@/fifo"},
         .signal = SIGTERM,
         .prepare = [&](const fs::path& w) { fifo(w), kSeed(w); },
         .check = kSeedWrittenBack},
        {.name = "SIGTERM, daily log a FIFO nobody reads, input a FIFO whose writer sleeps",
         .arguments = {"--input", "@W@/fifo", "--log-to-disk", "--fixed-clock", kClock},
         .signal = SIGTERM,
         .prepare =
             [&](const fs::path& w) {
                 fifo(w), kSeed(w);
                 fs::create_directory(w / "logfiles");
                 ASSERT_EQ(::mkfifo((w / "logfiles" / "May05.txt").c_str(), 0644), 0);
             },
         .errLines = {"Daily log not written to @W@/logfiles/May05.txt: a FIFO, not a file"},
         .check = kSeedWrittenBack,
         .signalAfterErrorLine = true},
        {.name = "SIGINT, input a FIFO nobody opens",
         .arguments = {"--input", "@W@/fifo"},
         .signal = SIGINT,
         .prepare = fifo,
         .check = kNoTable},
        {.name = "SIGHUP, raw standard input whose writer sleeps",
         .arguments = {"--input", "-"},
         .in = In::StalledPipe,
         .signal = SIGHUP,
         .prepare = kSeed,
         .check = kSeedWrittenBack},
        {.name = "SIGHUP, standard output a pipe nobody reads",
         .arguments = {"--input", kDemo.string(), "--show", "all"},
         .out = Out::StalledPipe,
         .signal = SIGHUP,
         .prepare = kSeed,
         .check = kSeedWrittenBack},
        {.name = "SIGTERM, output stuck and the table read-only: the stop still says so",
         .arguments = {"--input", kDemo.string(), "--show", "all"},
         .out = Out::StalledPipe,
         .signal = SIGTERM,
         .prepare =
             [](const fs::path& w) {
                 Write(w / "configs" / "kavrik.dat", std::string(kTableBytes, '\0'));
                 fs::permissions(w / "configs" / "kavrik.dat", fs::perms::owner_read);
             },
         .errLines = {"System table not saved to @W@/configs/kavrik.dat: the file is read-only"},
         .check = [](const fs::path& w) { EXPECT_EQ(Read(w / "configs" / "kavrik.dat"), std::string(kTableBytes, '\0')); }},
        {.name = "SIGPIPE, the reader of standard output is gone",
         .arguments = {"--input", kDemo.string(), "--show", "all"},
         .out = Out::ReaderGone,
         .prepare = kSeed,
         .status = 141,
         .check = kSeedWrittenBack},
    };
    for (const Case& c : cases) RunCase(c);
}

// 2 and 7: descriptors and folders that are not what they should be: one line, status 2, and
// output that cannot be written ends the run with a non-zero status (table saved).
TEST(KavrikHostile, UnusableInputOutputAndFoldersGiveOneLineAndAStatus) {
    const std::vector<Case> cases = {
        {.name = "standard input closed",
         .arguments = {"--input", "-"},
         .in = In::Closed,
         .status = 2,
         .errLines = {"kavrik: standard input is closed: no audio to read"},
         .check = kNoTable},
        {.name = "standard input a directory",
         .arguments = {"--input", "-"},
         .in = In::Directory,
         .status = 2,
         .errLines = {"kavrik: cannot read standard input: Is a directory"},
         .check = kNoTable},
        {.name = "input a directory",
         .arguments = {"--input", "@W@/configs"},
         .status = 2,
         .errLines = {"kavrik: cannot read @W@/configs: Is a directory"}},
        {.name = "standard output /dev/full",
         .arguments = {"--input", kDemo.string()},
         .out = Out::Full,
         .prepare = kSeed,
         .status = 1,
         .errLines = {"kavrik: cannot write standard output: No space left on device"},
         .check = kSeedWrittenBack},
        {.name = "standard output closed",
         .arguments = {"--input", kDemo.string()},
         .out = Out::Closed,
         .status = 2,
         .errLines = {"kavrik: standard output is closed: the decoded text would be lost"},
         .check = kNoTable},
        {.name = "working folder missing",
         .arguments = {"--input", kDemo.string(), "--workdir", "@W@/missing"},
         .status = 2,
         .errLines = {"kavrik: --workdir: not a folder: @W@/missing"}},
        {.name = "working folder a plain file",
         .arguments = {"--input", kDemo.string(), "--workdir", "@W@/stdout"},
         .status = 2,
         .errLines = {"kavrik: --workdir: not a folder: @W@/stdout"}},
        {.name = "daily log asked for, no logfiles folder",
         .arguments = {"--input", kDemo.string(), "--log-to-disk", "--fixed-clock", kClock},
         .errLines = {"Daily log not written to @W@/logfiles/May05.txt: No such file or directory"},
         .check = kTableSaved},
        {.name = "daily log linked to a device",
         .arguments = {"--input", kDemo.string(), "--log-to-disk", "--fixed-clock", kClock},
         .prepare =
             [](const fs::path& w) {
                 fs::create_directory(w / "logfiles");
                 fs::create_symlink("/dev/full", w / "logfiles" / "May05.txt");
             },
         .errLines = {"Daily log not written to @W@/logfiles/May05.txt: a device, not a file"},
         .check = kTableSaved},
        {.name = "daily log a FIFO nobody reads",
         .arguments = {"--input", kDemo.string(), "--log-to-disk", "--fixed-clock", kClock},
         .prepare =
             [](const fs::path& w) {
                 fs::create_directory(w / "logfiles");
                 ASSERT_EQ(::mkfifo((w / "logfiles" / "May05.txt").c_str(), 0644), 0);
             },
         .errLines = {"Daily log not written to @W@/logfiles/May05.txt: a FIFO, not a file"},
         .check =
             [](const fs::path& w) {
                 kTableSaved(w);
                 EXPECT_EQ(fs::status(w / "logfiles" / "May05.txt").type(), fs::file_type::fifo);
             }},
        {.name = "Airmaster log a directory",
         .arguments = {"--input", kDemo.string(), "--airmaster-logs", "--fixed-clock", kClock},
         .prepare = [](const fs::path& w) { fs::create_directories(w / "logfiles" / "AmMay05.log"); },
         .errLines = {"Airmaster log not written to @W@/logfiles/AmMay05.log: a directory, not a file"},
         .check = kTableSaved},
        {.name = "no logfiles folder and no log asked for", .arguments = {"--input", kDemo.string()}, .check = kTableSaved},
    };
    for (const Case& c : cases) RunCase(c);
}

// A display that is named but cannot be used (no server there, a platform that is not
// installed) is said in one line, and the run goes on without a window as it would without one.
TEST(KavrikHostile, ADisplayThatCannotBeUsedGivesALineAndTheRunGoesOnWithoutAWindow) {
    const auto decoded = [](const fs::path& w) {
        kTableSaved(w);
        EXPECT_NE(Read(w / "stdout").find("[SYSTEM TABLE]"), std::string::npos);
    };
    const std::vector<Case> cases = {
        {.name = "no X server on the display named",
         .arguments = {"--input", kDemo.string()},
         .errLines = {"kavrik: the X display \":77\" cannot be reached; decoding without a window"},
         .check = decoded,
         .environment = {"DISPLAY=:77"}},
        {.name = "a window platform that is not installed",
         .arguments = {"--input", kDemo.string()},
         .errLines = {"kavrik: the window platform \"bogus\" is not installed; decoding without a window"},
         .check = decoded,
         .environment = {"QT_QPA_PLATFORM=bogus"}},
        {.name = "asked to run without a window",
         .arguments = {"--input", kDemo.string(), "--headless"},
         .check = decoded,
         .environment = {"DISPLAY=:77"}},
    };
    for (const Case& c : cases) RunCase(c);
}

// 3 and 4: configuration files that are no files are ignored with a line saying so; nothing
// blocks and nothing is read without end.
TEST(KavrikHostile, ConfigFilesThatAreNotFilesAreIgnoredWithALine) {
    const auto configs = [](const fs::path& w) { return w / "configs"; };
    const std::vector<Case> cases = {
        {.name = "kavrik.dat a directory",
         .arguments = {"--input", kDemo.string()},
         .prepare = [&](const fs::path& w) { fs::create_directory(configs(w) / "kavrik.dat"); },
         .errLines = {"Ignored @W@/configs/kavrik.dat: a directory, not a file",
                      "System table not saved to @W@/configs/kavrik.dat: not a regular file"},
         .check = [&](const fs::path& w) { EXPECT_TRUE(fs::is_directory(configs(w) / "kavrik.dat")); }},
        {.name = "kavrik.txt and kavrik.ini directories",
         .arguments = {"--input", kDemo.string()},
         .prepare =
             [&](const fs::path& w) {
                 fs::create_directory(configs(w) / "kavrik.txt");
                 fs::create_directory(configs(w) / "kavrik.ini");
             },
         .errLines = {"Ignored @W@/configs/kavrik.txt: a directory, not a file",
                      "Ignored @W@/configs/kavrik.ini: a directory, not a file"},
         .check = kTableSaved},
        {.name = "kavrik.ini and kavrik.dat FIFOs",
         .arguments = {"--input", kDemo.string()},
         .prepare =
             [&](const fs::path& w) {
                 ASSERT_EQ(::mkfifo((configs(w) / "kavrik.ini").c_str(), 0644), 0);
                 ASSERT_EQ(::mkfifo((configs(w) / "kavrik.dat").c_str(), 0644), 0);
             },
         .errLines = {"Ignored @W@/configs/kavrik.dat: a FIFO, not a file", "Ignored @W@/configs/kavrik.ini: a FIFO, not a file",
                      "System table not saved to @W@/configs/kavrik.dat: not a regular file"}},
        {.name = "kavrik.dat linked to /dev/zero, kavrik.txt to /dev/urandom",
         .arguments = {"--input", kDemo.string()},
         .prepare =
             [&](const fs::path& w) {
                 fs::create_symlink("/dev/zero", configs(w) / "kavrik.dat");
                 fs::create_symlink("/dev/urandom", configs(w) / "kavrik.txt");
             },
         .errLines = {"Ignored @W@/configs/kavrik.txt: a device, not a file",
                      "Ignored @W@/configs/kavrik.dat: a device, not a file",
                      "System table not saved to @W@/configs/kavrik.dat: not a regular file"},
         .check = [&](const fs::path& w) { EXPECT_EQ(fs::read_symlink(configs(w) / "kavrik.dat"), "/dev/zero"); }},
        {.name = "kavrik.dat and kavrik.txt far larger than any real one",
         .arguments = {"--input", kDemo.string()},
         .prepare =
             [&](const fs::path& w) {
                 Write(configs(w) / "kavrik.dat", DemoTable() + std::string(4 << 20, '\x7f'));
                 Write(configs(w) / "kavrik.txt", std::string(8 << 20, 'N'));
             },
         .check = kTableSaved},
    };
    for (const Case& c : cases) RunCase(c);
}

// 6: the table is saved crash-safe where a link points, never over a read-only file, in place
// when the folder takes no new file, and a stale .new goes.
TEST(KavrikHostile, TheSystemTableIsSavedWhereItBelongsOrNotAtAllAndSaysWhy) {
    const auto configs = [](const fs::path& w) { return w / "configs"; };
    const std::vector<Case> cases = {
        {.name = "kavrik.dat a link",
         .arguments = {"--input", kDemo.string()},
         .prepare =
             [&](const fs::path& w) {
                 fs::create_directory(w / "keep");
                 Write(w / "keep" / "table.dat", std::string(kTableBytes, '\0'));
                 fs::create_symlink("../keep/table.dat", configs(w) / "kavrik.dat");
             },
         .check =
             [&](const fs::path& w) {
                 EXPECT_EQ(fs::read_symlink(configs(w) / "kavrik.dat"), "../keep/table.dat");
                 ExpectTable(w / "keep" / "table.dat");
                 EXPECT_FALSE(fs::exists(w / "keep" / "table.dat.new"));
             }},
        {.name = "kavrik.dat read-only",
         .arguments = {"--input", kDemo.string()},
         .prepare =
             [&](const fs::path& w) {
                 Write(configs(w) / "kavrik.dat", std::string(kTableBytes, '\0'));
                 fs::permissions(configs(w) / "kavrik.dat",
                                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             },
         .errLines = {"System table not saved to @W@/configs/kavrik.dat: the file is read-only"},
         .check =
             [&](const fs::path& w) {
                 EXPECT_EQ(Read(configs(w) / "kavrik.dat"), std::string(kTableBytes, '\0'));
                 EXPECT_EQ(fs::status(configs(w) / "kavrik.dat").permissions() & fs::perms::all,
                           fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             }},
        {.name = "a stale kavrik.dat.new",
         .arguments = {"--input", kDemo.string()},
         .prepare = [&](const fs::path& w) { Write(configs(w) / "kavrik.dat.new", "torn"); },
         .check =
             [&](const fs::path& w) {
                 ExpectTable(configs(w) / "kavrik.dat");
                 EXPECT_FALSE(fs::exists(configs(w) / "kavrik.dat.new"));
             }},
        {.name = "configs read-only, kavrik.dat writable",
         .arguments = {"--input", kDemo.string()},
         .prepare =
             [&](const fs::path& w) {
                 Write(configs(w) / "kavrik.dat", std::string(kTableBytes, '\0'));
                 if (::geteuid() == 0) {
                     // The run is as nobody: the file is theirs, the folders root's.
                     ASSERT_EQ(::chown((configs(w) / "kavrik.dat").c_str(), 65534, 65534), 0);
                 } else {
                     fs::permissions(configs(w), fs::perms::owner_read | fs::perms::owner_exec);
                 }
             },
         .check =
             [&](const fs::path& w) {
                 ExpectTable(configs(w) / "kavrik.dat");
                 EXPECT_FALSE(fs::exists(configs(w) / "kavrik.dat.new"));
             },
         .asOtherUser = true},
    };
    for (const Case& c : cases) RunCase(c);
}

// 5: audio of unknown length on a terminal. The stream's header (as sox writes it to a pipe)
// gives no length, which libsndfile turns into centuries; the progress line shows the audio
// time decoded so far, and nothing overflows.
TEST(KavrikHostile, AStreamOfUnknownLengthShowsTheElapsedAudioTimeOnATerminal) {
    static constexpr unsigned char kW64Header[104] = {
        0x72, 0x69, 0x66, 0x66, 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x77, 0x61, 0x76, 0x65, 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0,
        0x4f, 0x8e, 0xdb, 0x8a, 0x66, 0x6d, 0x74, 0x20, 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e,
        0xdb, 0x8a, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x20, 0x1c, 0x00, 0x00,
        0x40, 0x38, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1,
        0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    WorkDir dir;
    const std::string stream = std::string(reinterpret_cast<const char*>(kW64Header), sizeof kW64Header) + Read(kDemo).substr(44);
    Write(dir.path / "stream.w64", stream);
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(screen, 0);
    Pipe in;
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    Launch run({KAVRIK_PROGRAM, "--input", "/dev/stdin", "--workdir", dir.path.string()}, in.read, out, screen);
    in.CloseRead();
    ::close(out);
    std::thread feeder([&] {
        ASSERT_EQ(::write(in.write, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
        in.CloseWrite();
    });
    // The terminal is read while the program runs, so that it never fills.
    std::string shown;
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (bool running = true; running && Clock::now() < deadline;) {
        running = ::waitpid(run.pid, &status, WNOHANG) == 0;
        char buffer[4096];
        for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
        if (running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    feeder.join();
    ::close(screen);
    ::close(terminal);
    ASSERT_TRUE(WIFEXITED(status)) << shown;
    EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
    EXPECT_NE(shown.find("\rkavrik: 1:00"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rkavrik: 1:58\r\n"), std::string::npos) << shown;  // the terminal adds the CR
    EXPECT_EQ(shown.find(" of "), std::string::npos) << shown;
    EXPECT_EQ(shown.find('-'), std::string::npos) << shown;
}

}  // namespace
}  // namespace kavrik
