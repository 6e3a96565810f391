// The program's dealings with a system that does not cooperate: configuration files that are
// not files, saving over links and read-only files, reads and writes that would wait for ever,
// stop signals, shared libraries that are not installed, and progress lines for lengths nobody
// should believe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "block_source.h"
#include "platform/dynamic_library.h"
#include "platform/io/config_file.h"
#include "platform/io/display_check.h"
#include "platform/io/interruptible_io.h"
#include "platform/io/safe_save.h"
#include "platform/io/signal_stop.h"
#include "platform/io/wake_pipe.h"
#include "progress_line.h"
#include "x_server.h"

namespace kavrik {
namespace {

namespace fs = std::filesystem;
using platform::ConfigFileRead;
using platform::IoStatus;

struct Scratch {
    fs::path path = fs::temp_directory_path() / ("kavrik-io-test-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Scratch() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    fs::path operator/(const std::string& name) const { return path / name; }
};

void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ConfigFile, OnlyRegularFilesAreReadAndNeverMoreThanTheLimit) {
    Scratch dir;
    Write(dir / "small", "A\nB\n");
    Write(dir / "large", std::string(100000, 'x'));
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink("small", dir / "link");
    fs::create_symlink("nowhere", dir / "dangling");
    struct Case {
        std::string name;
        ConfigFileRead::Outcome outcome;
        std::string bytes, reason;
    };
    const std::vector<Case> cases = {
        {"small", ConfigFileRead::Outcome::Read, "A\nB\n", ""},
        {"large", ConfigFileRead::Outcome::Read, std::string(1000, 'x'), ""},
        {"link", ConfigFileRead::Outcome::Read, "A\nB\n", ""},
        {"missing", ConfigFileRead::Outcome::Missing, "", ""},
        {"dangling", ConfigFileRead::Outcome::Missing, "", ""},
        {"folder", ConfigFileRead::Outcome::Ignored, "", "a directory, not a file"},
        {"fifo", ConfigFileRead::Outcome::Ignored, "", "a FIFO, not a file"},    // and no wait for a writer
        {"zero", ConfigFileRead::Outcome::Ignored, "", "a device, not a file"},  // and no endless read
        {"small/below", ConfigFileRead::Outcome::Ignored, "", "cannot be opened: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigFileRead r = platform::ReadConfigFile(dir / c.name, 1000);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.reason, c.reason);
    }
}

TEST(SafeSave, ReplacesWhereTheLinkPointsLeavesReadOnlyFilesAndNeverLosesTheOldFile) {
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    struct Case {
        std::string name;
        std::function<void(const Scratch&)> prepare;
        std::string reason;  // empty: saved
        std::function<void(const Scratch&)> check;
    };
    const std::vector<Case> cases = {
        {"new file", [](const Scratch&) {}, "",
         [](const Scratch& d) {
             EXPECT_EQ(Read(d / "t.dat"), "new");
             EXPECT_EQ(fs::status(d / "t.dat").permissions() & fs::perms::all,
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
         }},
        {"replaced with its permissions",
         [](const Scratch& d) {
             Write(d / "t.dat", "old");
             fs::permissions(d / "t.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         },
         "",
         [](const Scratch& d) {
             EXPECT_EQ(Read(d / "t.dat"), "new");
             EXPECT_EQ(fs::status(d / "t.dat").permissions() & fs::perms::all,
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         }},
        {"a chain of relative links",
         [](const Scratch& d) {
             fs::create_directory(d / "real");
             Write(d / "real" / "table", "old");
             fs::create_symlink("real/table", d / "hop");
             fs::create_symlink("hop", d / "t.dat");
         },
         "",
         [](const Scratch& d) {
             EXPECT_TRUE(fs::is_symlink(d / "t.dat"));
             EXPECT_EQ(fs::read_symlink(d / "t.dat"), "hop");
             EXPECT_EQ(Read(d / "real" / "table"), "new");
             EXPECT_FALSE(fs::exists(d / "real" / "table.new"));
         }},
        {"a link to a file not there yet", [](const Scratch& d) { fs::create_symlink("made", d / "t.dat"); }, "",
         [](const Scratch& d) {
             EXPECT_TRUE(fs::is_symlink(d / "t.dat"));
             EXPECT_EQ(Read(d / "made"), "new");
         }},
        {"read-only file",
         [](const Scratch& d) {
             Write(d / "t.dat", "old");
             fs::permissions(d / "t.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "the file is read-only",
         [](const Scratch& d) {
             EXPECT_EQ(Read(d / "t.dat"), "old");
             EXPECT_FALSE(fs::exists(d / "t.dat.new"));
         }},
        {"stale .new from a crash",
         [](const Scratch& d) {
             Write(d / "t.dat", "old");
             Write(d / "t.dat.new", "half a tab");
         },
         "",
         [](const Scratch& d) {
             EXPECT_EQ(Read(d / "t.dat"), "new");
             EXPECT_FALSE(fs::exists(d / "t.dat.new"));
         }},
        {".new that cannot be removed",
         [](const Scratch& d) {
             Write(d / "t.dat", "old");
             fs::create_directories(d / "t.dat.new" / "x");
         },
         "Is a directory", [](const Scratch& d) { EXPECT_EQ(Read(d / "t.dat"), "old"); }},
        {"a directory in the file's place", [](const Scratch& d) { fs::create_directory(d / "t.dat"); }, "not a regular file",
         [](const Scratch& d) { EXPECT_TRUE(fs::is_directory(d / "t.dat")); }},
        {"a link to a device", [](const Scratch& d) { fs::create_symlink("/dev/null", d / "t.dat"); }, "not a regular file",
         [](const Scratch& d) { EXPECT_TRUE(fs::is_symlink(d / "t.dat")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        c.prepare(dir);
        EXPECT_EQ(platform::SaveFileSafely(dir / "t.dat", bytes), c.reason);
        c.check(dir);
    }
}

// A folder that takes no new file, holding a file we may write. Root may write any folder, so
// as root the save runs in a child that has become nobody (the file theirs, the folder root's).
TEST(SafeSave, AFolderWithoutRoomForANewFileGetsTheFileRewrittenInPlace) {
    Scratch dir;
    Write(dir / "t.dat", "older and longer");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "t.dat").c_str(), 65534, 65534), 0);
    } else {
        fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const std::string reason = platform::SaveFileSafely(dir / "t.dat", std::vector<std::uint8_t>{'n', 'e', 'w'});
        ::_exit(reason.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Read(dir / "t.dat"), "new");
    EXPECT_FALSE(fs::exists(dir / "t.dat.new"));
}

// A pipe whose reader never reads, and one whose writer never writes: both wait until the
// wake pipe fires, then give up at once.
TEST(InterruptibleIo, BlockedReadsAndWritesGiveUpWhenWoken) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ASSERT_GT(::fcntl(fds[1], F_SETPIPE_SZ, 4096), 0);
    platform::WakePipe wake;
    const std::vector<int> wakeFds = {wake.Fd()};
    const auto start = std::chrono::steady_clock::now();
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        wake.Fire();
    });
    const platform::IoResult w = platform::WriteAll(fds[1], std::string(1 << 20, 'x'), wakeFds);
    EXPECT_EQ(w.status, IoStatus::Cancelled);
    EXPECT_GE(w.bytes, 4096u);
    EXPECT_LT(w.bytes, 1u << 20);
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    int empty[2];
    ASSERT_EQ(::pipe2(empty, O_CLOEXEC), 0);
    char buffer[16];
    EXPECT_EQ(platform::ReadSome(empty[0], buffer, sizeof buffer, wakeFds).status, IoStatus::Cancelled);
    // What can go through at once still does once woken: a stopping program's last lines.
    EXPECT_EQ(platform::WriteAll(empty[1], "last", wakeFds).status, IoStatus::Done);
    EXPECT_EQ(platform::ReadSome(empty[0], buffer, sizeof buffer, wakeFds).bytes, 4u);
    for (const int fd : {fds[0], fds[1], empty[0], empty[1]}) ::close(fd);
}

TEST(InterruptibleIo, ErrorsAndEndsAreTold) {
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    const platform::IoResult broken = platform::WriteAll(fds[1], "text", {});
    EXPECT_EQ(broken.status, IoStatus::Failed);
    EXPECT_EQ(broken.error, EPIPE);
    ::close(fds[1]);
    struct timespec none {};
    sigtimedwait(&pipeSignal, nullptr, &none);  // the SIGPIPE that write left pending
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    const int folder = ::open("/", O_RDONLY | O_CLOEXEC);
    char buffer[16];
    const platform::IoResult dir = platform::ReadSome(folder, buffer, sizeof buffer, {});
    EXPECT_EQ(dir.status, IoStatus::Failed);
    EXPECT_EQ(dir.error, EISDIR);
    ::close(folder);

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(platform::WriteAll(full, "text", {}).error, ENOSPC);
    ::close(full);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(platform::ReadSome(null, buffer, sizeof buffer, {}).status, IoStatus::End);
    ::close(null);
}

TEST(SignalStop, ASignalFiresEveryPipeAndIsKept) {
    platform::WakePipe program;
    {
        platform::SignalStop stop;
        stop.AlsoWake(program);
        EXPECT_EQ(stop.Signal(), 0);
        EXPECT_FALSE(program.Fired());
        ::raise(SIGHUP);
        EXPECT_EQ(stop.Signal(), SIGHUP);
        EXPECT_TRUE(program.Fired());
        pollfd p{stop.Fd(), POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 1);
        ::raise(SIGPIPE);  // ignored while the object lives
    }
    // A second one while the stop is under way ends the program by that signal.
    const pid_t child = ::fork();
    if (child == 0) {
        platform::SignalStop stop;
        ::raise(SIGINT);
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

    // Unless the stop must run to its end: then the first signal is kept and the rest change
    // nothing.
    const pid_t patient = ::fork();
    if (patient == 0) {
        platform::SignalStop stop(platform::SignalStop::Repeat::Ignored);
        ::raise(SIGINT);
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        ::_exit(stop.Signal() == SIGINT ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(patient, &status, 0), patient);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A display is one that can be used: a named one that does not answer, or a platform whose
// plugin is not there, is told apart from none at all, before the toolkit could abort on it.
TEST(DisplayCheck, OnlyADisplayThatAnswersCounts) {
    Scratch dir;
    const fs::path plugins = dir.path / "platforms";
    fs::create_directories(plugins);
    for (const char* plugin : {"libqxcb.so", "libqwayland-generic.so", "libqoffscreen.so"}) Write(plugins / plugin, "");
    // A compositor's socket that takes connections.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir.path / "wayland-test").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    using Outcome = platform::DisplayCheck::Outcome;
    struct Case {
        std::map<std::string, std::string> env;
        Outcome outcome;
        std::string platformOrProblem;
    };
    const std::string runtime = dir.path.string();
    const std::vector<Case> cases = {
        {{}, Outcome::None, ""},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, Outcome::None, ""},
        {{{"DISPLAY", ":77"}}, Outcome::Unreachable, "the X display \":77\" cannot be reached"},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "nohost.invalid:77"}},
         Outcome::Unreachable,
         "the X display \"nohost.invalid:77\" cannot be reached"},
        {{{"QT_QPA_PLATFORM", "xcb"}}, Outcome::Unreachable, "no X display is named (DISPLAY)"},
        {{{"WAYLAND_DISPLAY", "bogus"}, {"XDG_RUNTIME_DIR", runtime}},
         Outcome::Unreachable,
         "the Wayland display \"bogus\" cannot be reached"},
        {{{"WAYLAND_DISPLAY", "wayland-test"}}, Outcome::Unreachable, "the Wayland display \"wayland-test\" cannot be reached"},
        {{{"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", runtime}}, Outcome::Usable, "wayland"},
        {{{"WAYLAND_DISPLAY", socketPath}}, Outcome::Usable, "wayland"},
        // The one that answers, whichever comes first.
        {{{"DISPLAY", ":77"}, {"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", runtime}}, Outcome::Usable, "wayland"},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, Outcome::Usable, "offscreen"},
        {{{"QT_QPA_PLATFORM", "bogus"}}, Outcome::Unreachable, "the window platform \"bogus\" is not installed"},
        {{{"QT_QPA_PLATFORM", "bogus;offscreen"}}, Outcome::Usable, "offscreen"},
        {{{"QT_QPA_PLATFORM", "bogus:size=10x10;wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", runtime}},
         Outcome::Usable,
         "wayland"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [name, value] : c.env) trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        std::map<std::string, std::string> env = c.env;
        env["QT_QPA_PLATFORM_PLUGIN_PATH"] = plugins.string();
        const platform::DisplayCheck check = platform::CheckDisplay([&env](const std::string& name) {
            const auto it = env.find(name);
            return it == env.end() ? std::string() : it->second;
        });
        EXPECT_EQ(check.outcome, c.outcome);
        EXPECT_EQ(c.outcome == Outcome::Usable ? check.platform : check.problem, c.platformOrProblem);
    }
    // Without the plugin, a compositor that answers is of no use either.
    fs::remove(plugins / "libqwayland-generic.so");
    const platform::DisplayCheck noPlugin = platform::CheckDisplay([&](const std::string& name) -> std::string {
        if (name == "WAYLAND_DISPLAY") return socketPath;
        if (name == "QT_QPA_PLATFORM_PLUGIN_PATH") return plugins.string();
        if (name == "QT_QPA_PLATFORM") return "wayland";
        return {};
    });
    EXPECT_EQ(noPlugin.outcome, Outcome::Unreachable);
    ::close(listener);
}

// An X server that resets when its last client leaves (as Xvfb does) turns away whoever comes
// during the reset. A check made just after another one left still finds the display, and the
// check's connection, while it is held, keeps the server from resetting under the toolkit's own.
TEST(DisplayCheck, AServerThatResetsIsFoundAndKeptForTheToolkit) {
    testing::XServer server;
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb is needed";
    platform::DynamicLibrary xcb("libxcb.so.1");
    void* (*connect)(const char*, int*) = nullptr;
    int (*hasError)(void*) = nullptr;
    void (*disconnect)(void*) = nullptr;
    ASSERT_TRUE(xcb.Resolve("xcb_connect", connect) && xcb.Resolve("xcb_connection_has_error", hasError) &&
                xcb.Resolve("xcb_disconnect", disconnect))
        << xcb.Error();
    const auto variable = [&server](const std::string& name) { return name == "DISPLAY" ? server.Display() : std::string(); };
    // Each round's check comes as the previous round's last connection is let go; a bare
    // connection at that moment is turned away about one time in twenty.
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        platform::DisplayCheck check = platform::CheckDisplay(variable);
        ASSERT_EQ(check.outcome, platform::DisplayCheck::Outcome::Usable) << check.problem;
        ASSERT_TRUE(check.connection);
        check.connection.reset();
        check = platform::CheckDisplay(variable);
        ASSERT_EQ(check.outcome, platform::DisplayCheck::Outcome::Usable) << check.problem;
        void* toolkit = connect(server.Display().c_str(), nullptr);  // as the toolkit connects
        const bool accepted = hasError(toolkit) == 0;
        check.connection.reset();
        disconnect(toolkit);
        ASSERT_TRUE(accepted);
    }
}

// A library opened at run time: what is missing is named, with the reason, and what is there is
// called.
TEST(DynamicLibrary, WhatIsNotThereIsNamedAndWhatIsThereIsCalled) {
    platform::DynamicLibrary missing("libkavrik-not-installed.so.1");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Error().rfind("libkavrik-not-installed.so.1 could not be loaded (", 0), 0u) << missing.Error();
    decltype(&::getpid) never = &::getpid;
    EXPECT_FALSE(missing.Resolve("getpid", never));
    EXPECT_EQ(never, nullptr);

    platform::DynamicLibrary c("libc.so.6");
    ASSERT_TRUE(c.Loaded()) << c.Error();
    EXPECT_EQ(c.Error(), "");
    decltype(&::getpid) absent = &::getpid;
    EXPECT_FALSE(c.Resolve("kavrik_no_such_function", absent));
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(c.Error().rfind("libc.so.6 has no kavrik_no_such_function (", 0), 0u) << c.Error();
    decltype(&::getpid) found = nullptr;
    ASSERT_TRUE(c.Resolve("getpid", found));
    EXPECT_EQ(found(), ::getpid());
}

// Sources of audio that stall or fail: a read error is told, not taken for the end; a FIFO
// whose writer sleeps, even before the recording's header, gives way to Cancel at once.
TEST(BlockSources, ReadErrorsAreToldAndStalledInputGivesWayToCancel) {
    const int folder = ::open("/", O_RDONLY | O_CLOEXEC);
    program::RawStreamSource raw(folder, 7200);
    program::PcmBlock block{};
    EXPECT_FALSE(raw.NextBlock(block));
    EXPECT_EQ(raw.Error(), "cannot read standard input: Is a directory");
    ::close(folder);

    Scratch dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    platform::WakePipe stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.Fire();
    });
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_EQ(program::OpenRecording(fifo.string(), 0, error, {stop.Fd()}), nullptr);  // no writer ever came
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    stopper.join();

    // A writer that sends a header and a little audio, then sleeps.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    const std::string head = Read(fs::path(KAVRIK_SAMPLES_DIR) / "demo.wav").substr(0, 44 + 3600);
    ASSERT_EQ(::write(writer, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    auto source = program::OpenRecording(fifo.string(), 0, error);
    ASSERT_NE(source, nullptr) << error;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        source->Cancel();
    });
    const auto stalled = std::chrono::steady_clock::now();
    int blocks = 0;
    while (source->NextBlock(block)) ++blocks;
    EXPECT_LT(std::chrono::steady_clock::now() - stalled, std::chrono::seconds(3));
    EXPECT_LE(blocks, 10);
    EXPECT_EQ(source->Error(), "");
    canceller.join();
    source.reset();
    ::close(writer);
}

TEST(ProgressLine, UnknownAndUnbelievableLengthsShowTheElapsedTimeOnly) {
    struct Case {
        double position, duration;
        bool done;
        std::string line;
    };
    const std::vector<Case> cases = {
        {65.4, 150.0, false, "\rkavrik:  43%  1:05 of 2:30"},
        {150.0, 150.0, true, "\rkavrik: 100%  2:30 of 2:30\n"},
        {7200.0, 86400.0, false, "\rkavrik:   8%  120:00 of 1440:00"},
        {10.0, 6.4e14, false, "\rkavrik: 0:10"},  // a stream's placeholder length
        {10.0, 6.4e14, true, "\rkavrik: 0:10\n"},
        {10.0, 0.0, false, "\rkavrik: 0:10"},         // no length at all
        {90.0, 60.0, false, "\rkavrik: 1:30"},        // already past the promised end
        {118.0, 298261.0, true, "\rkavrik: 1:58\n"},  // ended days before its promised end
        {10.0, std::numeric_limits<double>::infinity(), false, "\rkavrik: 0:10"},
        {std::numeric_limits<double>::quiet_NaN(), 100.0, false, "\rkavrik:   0%  0:00 of 1:40"},
        {1e300, 1e300, false, "\rkavrik: 0:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(program::ProgressLine(c.position, c.duration, c.done), c.line);
    }
}

}  // namespace
}  // namespace kavrik
