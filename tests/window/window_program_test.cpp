/*
 * Drives the window program end to end and checks it against the headless decoder. The first test
 * runs a headless ReceiverProgram on the demo recording, with a Recorder as its window port, to
 * get the expected transcript and aircraft list. It then runs a WindowProgram on the same
 * recording and compares what the widgets show. Other tests give WindowProgram a FakeAudioDevice
 * and ScriptedBoxes to check the exit order, a sound card that fails and the map check box, and
 * they check BlockPacer's timing. The process tests start the built program through popen with
 * silence on its standard input, then send it stop signals or remove its X server, and check the
 * exit status and the saved system table.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "block_pacer.h"
#include "decoder_window_layout.h"
#include "fake_audio_device.h"
#include "receiver_program.h"
#include "signal_ready.h"
#include "ui/map/map_window.h"
#include "window_program.h"
#include "window_test_support.h"
#include "x_server.h"

namespace kavrik::window {
namespace {

namespace fs = std::filesystem;
using testing::RunUntil;
using testing::ScriptedBoxes;

// The folder of recordings and reference transcripts that the tests read; the build supplies it as
// a macro.
const fs::path kSamples = KAVRIK_SAMPLES_DIR;

// Gives each test a work folder of its own. The process id and the running test's name keep
// parallel runs and different tests apart, and the destructor removes the whole tree, so files one
// test saves never reach another.
struct TempDir {
    // current_test_info() is only set while a test runs, so a TempDir can only be built inside a
    // test body.
    fs::path path = fs::temp_directory_path() / ("kavrik-window-test-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path / "configs"); }
    ~TempDir() { fs::remove_all(path); }
};

// Reads the whole file as raw bytes. A file that is missing gives an empty string, so a comparison
// against it fails instead of throwing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The decoder's window outputs of a headless run: the bursts as they were flushed, and the
// aircraft list.
class Recorder : public protocol::NullWindowPort {
public:
    // Each burst is kept as its own string in arrival order, so the test can join the bursts in
    // both directions.
    void FrameFlushed(std::string_view text) override {
        std::lock_guard guard(lock);
        flushed.emplace_back(text);
    }
    void AircraftListInsert(int, std::string_view flightId) override {
        std::lock_guard guard(lock);
        listed.emplace_back(flightId);
    }
    // A reset empties the vector, so `listed` follows the list's current content, as the window's
    // list widget does, and not every insert ever made.
    void AircraftListReset() override {
        std::lock_guard guard(lock);
        listed.clear();
    }
    std::mutex lock;
    std::vector<std::string> flushed;
    std::vector<std::string> listed;
};

// Options shared by the demo runs: the demo recording, every display class on, and a fixed clock,
// so dated outputs such as log file names come out the same on each run.
program::ProgramOptions DemoOptions(const fs::path& workdir) {
    program::ProgramOptions options;
    options.input = (kSamples / "demo.wav").string();
    options.show = "all";
    options.fixedClock = protocol::CalendarTime{2024, 5, 5, 13, 0, 0};
    options.workdir = workdir;
    return options;
}

// The flushed bursts may carry carriage returns; the reference file and the plain-text widget are
// compared with them removed.
std::string WithoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(WindowProgram, TheDemoInTheWindowShowsTheHeadlessTranscriptNewestFirst) {
    // The headless run: its bursts, in the order they came, are the transcript.
    Recorder recorder;
    {
        TempDir dir;
        program::ReceiverProgram headless(DemoOptions(dir.path), stdout, stderr, nullptr, &recorder);
        ASSERT_EQ(headless.OpenInput(), "");
        bool done = false;
        headless.ReceiverStart([&] { done = true; });
        // The five-minute limit bounds a decoder that hangs: RunUntil returns false instead of
        // blocking forever.
        ASSERT_TRUE(RunUntil([&] { return done; }, std::chrono::minutes(5)));
        headless.ReceiverStop();
    }
    // Each burst is appended to `transcript` and inserted at position 0 of `newestFirst`. For
    // example, bursts A, B, C give "ABC" and "CBA", and the window is expected to show the second,
    // with the newest burst on top.
    std::string transcript, newestFirst;
    for (const std::string& burst : recorder.flushed) {
        transcript += burst;
        newestFirst.insert(0, burst);
    }
    // The headless transcript must match the stored reference before it is trusted as the expected
    // window text.
    ASSERT_EQ(WithoutCr(transcript), ReadFile(kSamples / "demo-transcript.txt"));
    ASSERT_FALSE(recorder.listed.empty());

    // The same recording in the window, as fast as it decodes.
    TempDir dir;
    ScriptedBoxes boxes;
    program::ProgramOptions options = DemoOptions(dir.path);
    options.fast = true;
    WindowProgram program(options, boxes);
    ASSERT_EQ(program.OpenInput(), "");
    DecoderWindow& window = program.Window();
    // Every display-class box starts checked because `show` is "all"; the log box stays unchecked
    // because logToDisk was not set.
    for (int controlId : {id::kPream, id::kSpdu, id::kMpdu, id::kLpdu, id::kBdu, id::kHfnpdu, id::kHex, id::kVerb})
        EXPECT_TRUE(window.Control<QCheckBox>(controlId)->isChecked());  // --show all
    EXPECT_FALSE(window.Control<QCheckBox>(id::kLogToDisk)->isChecked());
    QString statusAtTheEnd;
    bool ended = false;
    // The status is read inside the end callback, where it still says "Listening"; the later read,
    // after the queued updates, must say "End of recording".
    program.Start([&] {
        statusAtTheEnd = window.Control<QLabel>(id::kStatus)->text();
        ended = true;
    });
    // Switching the spectrum on in mid-run makes the spectrum draw alongside decoding; the text
    // checks below show that this does not disturb the transcript.
    window.Control<QCheckBox>(id::kSpectrum)->click();
    ASSERT_TRUE(RunUntil([&] { return ended; }, std::chrono::minutes(5)));
    // Lets the queued updates after the end reach the widgets, and draws them, before their
    // contents are read.
    QApplication::processEvents();
    window.repaint();

    // The decoder's own window text keeps any carriage returns, so it is compared to newestFirst
    // as is, while the widget's text is compared without them.
    EXPECT_EQ(program.Program().Decoder().WindowText(), newestFirst);
    const QString shown = window.Control<QPlainTextEdit>(id::kText)->toPlainText();
    EXPECT_EQ(shown.toStdString(), WithoutCr(newestFirst));
    EXPECT_EQ(statusAtTheEnd, "Listening");
    EXPECT_EQ(window.Control<QLabel>(id::kStatus)->text(), "End of recording");
    QListWidget* list = window.Control<QListWidget>(id::kAircraftList);
    std::vector<std::string> listed;
    for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
    // The list widget must hold the same flights in the same order as the headless run's final
    // list, and each flight must appear somewhere in the transcript.
    EXPECT_EQ(listed, recorder.listed);
    for (const std::string& flight : listed) EXPECT_NE(transcript.find(flight), std::string::npos) << flight;
    // Reaching the end of the recording must not raise a question box.
    EXPECT_TRUE(boxes.questions.empty());
    EXPECT_TRUE(window.isVisible());  // the window stays open with its text
}

// At a confirmed exit the system table is saved first, then the map is let go, and only then
// is the sound card stopped.
// A log asked for that cannot be written (no logfiles/ in the work folder) is said once on the
// window's status line, not only on standard error.
TEST(WindowProgram, ALogThatCannotBeWrittenIsShownOnceOnTheStatusLine) {
    // A port that keeps every status line, so the test can count how often a given line was shown.
    struct StatusRecorder : protocol::NullWindowPort {
        void SetStatusLine(std::string_view text) override {
            std::lock_guard guard(lock);
            lines.emplace_back(text);
        }
        std::mutex lock;
        std::vector<std::string> lines;
    };
    struct Case {
        bool daily;
        const char* line;
    };
    // Each case turns on one kind of log. TempDir makes configs/ but not logfiles/, so opening the
    // log fails with "No such file or directory", and the line names the full path.
    for (const Case& c : {Case{true, "Daily log not written to "}, Case{false, "Airmaster log not written to "}}) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        StatusRecorder recorder;
        program::ProgramOptions options = DemoOptions(dir.path);
        (c.daily ? options.logToDisk : options.airmasterLogs) = true;
        program::ReceiverProgram program(options, stdout, stderr, nullptr, &recorder);
        ASSERT_EQ(program.OpenInput(), "");
        bool done = false;
        program.ReceiverStart([&] { done = true; });
        ASSERT_TRUE(RunUntil([&] { return done; }, std::chrono::minutes(5)));
        program.ReceiverStop();
        // The file names follow from the fixed clock in DemoOptions. The count of exactly 1 shows
        // that repeated write attempts do not repeat the line.
        const std::string file = (dir.path / "logfiles" / (c.daily ? "May05.txt" : "AmMay05.log")).string();
        std::lock_guard guard(recorder.lock);
        EXPECT_EQ(std::count(recorder.lines.begin(), recorder.lines.end(), c.line + file + ": No such file or directory"), 1);
    }
}

TEST(WindowProgram, YesRunsReceiverStopInOrder) {
    // A sound card that appends to the shared events list when it is stopped, so its order against
    // the map release and the end callback can be checked.
    class OrderedDevice : public modem::testing::FakeAudioDevice {
    public:
        std::vector<std::string>* events = nullptr;
        void Stop() override {
            events->push_back("device Stop");
            FakeAudioDevice::Stop();
        }
    };
    TempDir dir;
    std::vector<std::string> events;
    auto device = std::make_unique<OrderedDevice>();
    device->events = &events;
    ScriptedBoxes boxes;
    // The exit question is answered Yes.
    boxes.answer = true;
    program::ProgramOptions options;
    options.workdir = dir.path;
    WindowProgram program(options, boxes, std::move(device));
    program.SetEndProgram([&] { events.push_back("end"); });
    program::ReceiverProgram::WindowHooks hooks;
    // The hook checks whether kavrik.dat already exists when the map is let go, so the recorded
    // event shows whether the table was saved first.
    hooks.releaseMap = [&] {
        events.push_back(fs::exists(dir.path / "configs" / "kavrik.dat") ? "map after save" : "map before save");
    };
    program.Program().SetWindowHooks(hooks);
    program.Start();
    // Return on the window leads to exactly one exit question; with a Yes answer the stop sequence
    // runs.
    QTest::keyClick(&program.Window(), Qt::Key_Return);
    EXPECT_EQ(boxes.questions.size(), 1u);
    // Expected order: the table is saved before the map is released, then the device stops, then
    // the end callback runs.
    EXPECT_EQ(events, (std::vector<std::string>{"map after save", "device Stop", "end"}));
}

TEST(WindowProgram, ASoundCardThatWillNotOpenIsAWarningAndTheWindowWorks) {
    TempDir dir;
    auto device = std::make_unique<modem::testing::FakeAudioDevice>();
    // Opening the fake device fails with BadDeviceId. The program must show one warning naming the
    // error and then carry on with the window open.
    device->openResult = {modem::OpenError::BadDeviceId, {}};
    ScriptedBoxes boxes;
    program::ProgramOptions options;
    options.workdir = dir.path;
    WindowProgram program(options, boxes, std::move(device));
    program.SetEndProgram([] {});
    program.Start();
    testing::Settle();
    EXPECT_EQ(boxes.warnings, (std::vector<std::string>{"Unable to Open Soundcard Input BADDEVICEID"}));
    EXPECT_EQ(program.Window().Control<QLabel>(id::kStatus)->text(), "Listening");
    EXPECT_TRUE(program.Window().isVisible());
}

TEST(WindowProgram, DxAtlasShowsTheMapAndClosingTheMapUnchecksTheBox) {
    TempDir dir;
    ScriptedBoxes boxes;
    program::ProgramOptions options;
    options.workdir = dir.path;
    WindowProgram program(options, boxes, std::make_unique<modem::testing::FakeAudioDevice>());
    program.SetEndProgram([] {});
    program.Start();
    QCheckBox* box = program.Window().Control<QCheckBox>(id::kDxAtlas);
    // Clicking the box both links the atlas and opens a map window.
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(program.Atlas().Linked());
    QWidget* map = program.Maps().Current();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->windowTitle(), "KAVRIK Map");
    // No table received yet: the ground stations are the shipped table's.
    EXPECT_EQ(program.Maps().Current()->Scene().stations.size(), 16u);

    // Closing the map must uncheck the box and unlink the atlas; Settle lets the queued calls that
    // do this run first.
    map->close();  // by its user
    testing::Settle();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(program.Atlas().Linked());

    QTest::mouseClick(box, Qt::LeftButton);  // again, then unchecked by the box
    ASSERT_TRUE(program.Atlas().Linked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(program.Atlas().Linked());
    EXPECT_TRUE(boxes.warnings.empty());
}

// The real window and map: aircraft reported while the box was unchecked are on the map as
// soon as it is checked, and the ground stations of the shipped table are there from the start.
TEST(WindowProgram, DxAtlasCheckedAfterTheReportsShowsTheAircraftAtOnce) {
    TempDir dir;
    ScriptedBoxes boxes;
    program::ProgramOptions options = DemoOptions(dir.path);
    options.fast = true;
    WindowProgram program(options, boxes);
    ASSERT_EQ(program.OpenInput(), "");
    bool ended = false;
    program.Start([&] { ended = true; });
    ASSERT_TRUE(RunUntil([&] { return ended; }, std::chrono::minutes(5)));
    // Counts the in-use entries that have a flight id or a registration. The map's single aircraft
    // layer must hold exactly that many points.
    std::size_t named = 0;
    for (const protocol::AircraftEntry& e : program.Program().Decoder().Aircraft().Entries())
        named += e.inUse && !(e.flightId.empty() && e.registration.empty()) ? 1 : 0;
    ASSERT_GT(named, 0u) << "the demo reports aircraft";

    QCheckBox* box = program.Window().Control<QCheckBox>(id::kDxAtlas);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(program.Atlas().Linked());
    const map::MapWindow* map = program.Maps().Current();
    ASSERT_NE(map, nullptr);
    // Checking the box after the reports sends the aircraft already known as one layer, without
    // waiting for new reports.
    ASSERT_EQ(map->Scene().layers.size(), 1u) << "the aircraft are sent when the box is checked";
    EXPECT_EQ(map->Scene().layers[0].points.size(), named);
    EXPECT_FALSE(map->Scene().stations.empty());
    QTest::mouseClick(box, Qt::LeftButton);
}

TEST(BlockPacer, LetsBlocksThroughAtTheirOwnTime) {
    using program::BlockPacer;
    BlockPacer pacer;
    const bool stop = false;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) pacer.WaitForNextBlock(stop);
    // The fifth block is due 100 ms after the first.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // When the stop flag is set, WaitForNextBlock returns without waiting. At the spacing above,
    // 100 ms over four intervals or 25 ms a block, 400 paced blocks would take 10 s, but here they
    // must pass in under 5 s.
    const bool stopped = true;
    BlockPacer another;
    another.WaitForNextBlock(stopped);
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 400; ++i) another.WaitForNextBlock(stopped);  // a stop request never waits
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

// Started with a display, kavrik runs its window; there SIGTERM, SIGINT and SIGHUP (the session
// ends) end the program without asking, with the system table saved.
TEST(KavrikWindowProcess, StopSignalsStopWithoutAsking) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        const fs::path pidFile = dir.path / "pid";
        // The shell writes its own pid to the file and then execs the program, so that pid becomes
        // the program's. The offscreen platform gives it a display without X.
        const std::string command = "echo $$ >" + pidFile.string() + "; QT_QPA_PLATFORM=offscreen exec " + KAVRIK_PROGRAM +
                                    " --input - --workdir " + dir.path.string() + " >/dev/null 2>&1";
        std::FILE* pipe = ::popen(command.c_str(), "w");
        ASSERT_NE(pipe, nullptr);
        // Zero-valued bytes on standard input (--input -) give the program audio to read while it
        // starts.
        const std::vector<char> silence(7200 * 2, 0);
        std::fwrite(silence.data(), 1, silence.size(), pipe);
        std::fflush(pipe);
        pid_t pid = 0;
        // Waits up to 5 s (500 × 10 ms) for the pid file to be written and read back.
        for (int i = 0; i < 500 && pid == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream(pidFile) >> pid;
        }
        ASSERT_GT(pid, 0);
        // kavrik with a display becomes the window program.
        const fs::path exe = "/proc/" + std::to_string(pid) + "/exe";
        std::error_code ec;
        // Waits up to 60 s (6000 × 10 ms) for the process's executable to become kavrik-window.
        // Only then is the signal sent to the window program.
        for (int i = 0; i < 6000 && fs::read_symlink(exe, ec).filename() != "kavrik-window"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(fs::read_symlink(exe, ec).filename(), "kavrik-window");
        ASSERT_TRUE(kavrik::testing::WaitUntilCaught(pid, signal));
        ::kill(pid, signal);
        // pclose waits on the shell's pid, which is now the program's, and returns its wait
        // status. Exit 0 means the program ended without asking.
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The saved table must have its full expected size, which shows that the table was written
        // on the way out.
        EXPECT_EQ(fs::file_size(dir.path / "configs" / "kavrik.dat"), 23568u);
    }
}

// The X server goes away under the window (the toolkit then ends the process at once): the
// system table is saved on the way out, with a line saying so.
TEST(KavrikWindowProcess, ALostDisplaySavesTheSystemTable) {
    // The test needs a real X server it can stop and a tool to find the window, so it is skipped
    // when either is missing.
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb and xdotool are needed";
    TempDir dir;
    kavrik::testing::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string& display = server.Display();

    const fs::path err = dir.path / "stderr";
    // env -u removes the QT_QPA_PLATFORM that main sets to offscreen, so the program connects to
    // the test's X display.
    const std::string command = "exec env -u QT_QPA_PLATFORM DISPLAY=" + display + " " + KAVRIK_PROGRAM +
                                " --input - --workdir " + dir.path.string() + " >/dev/null 2>" + err.string();
    std::FILE* pipe = ::popen(command.c_str(), "w");
    ASSERT_NE(pipe, nullptr);
    const std::vector<char> silence(7200 * 2, 0);
    std::fwrite(silence.data(), 1, silence.size(), pipe);
    std::fflush(pipe);
    // xdotool search exits 0 once a window with the decoder's caption exists on that display.
    const std::string shown = "DISPLAY=" + display + " xdotool search --name '" + kDecoderWindowCaption + "' >/dev/null 2>&1";
    bool up = false;
    // Up to a minute: a sanitized build on a loaded machine has taken over 20 s to show it.
    for (int i = 0; i < 600 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        up = std::system(shown.c_str()) == 0;
    }
    EXPECT_TRUE(up) << "the window never came up";
    // Taking the X server away makes the program exit with status 1; it must still write the line
    // on standard error and save the full table.
    server.Stop();
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(err).find("kavrik: the connection to the display was lost; the system table is saved\n"),
              std::string::npos)
        << ReadFile(err);
    ASSERT_TRUE(fs::exists(dir.path / "configs" / "kavrik.dat"));
    EXPECT_EQ(fs::file_size(dir.path / "configs" / "kavrik.dat"), 23568u);
}

}  // namespace
}  // namespace kavrik::window
