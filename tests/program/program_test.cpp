/*
 * Tests the kavrik receiver program at three levels: command-line parsing and the block-counted
 * timers as plain functions, ReceiverProgram driven in-process with a fake sound card, and the
 * built program run as a child process on recorded audio. The in-process tests share one
 * QCoreApplication and each use a TempDir as working folder, so the system table the program saves
 * lands there and is removed afterwards. The process tests compare standard output with stored
 * transcripts under a fixed clock, and check exit statuses, stderr, and the files and libraries a
 * run leaves behind or maps. Where one run saves a table, a later run in the same folder reads it,
 * so folders are kept apart or shared on purpose.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <csignal>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_timers.h"
#include "fake_audio_device.h"
#include "platform/audio/rate_converter.h"
#include "program_options.h"
#include "receiver_program.h"
#include "run_kavrik.h"
#include "signal_ready.h"
#include "wav_blocks.h"

namespace kavrik::program {
namespace {

namespace fs = std::filesystem;

TEST(ProgramOptions, ParsesWhatUsersTypeAndRefusesTheRest) {
    // Each case pairs an argument list with the exact error text ParseCommandLine must return for
    // it.
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    // The accepted cases cover every input kind: none, a WAV file, standard input with a rate, a
    // sound card, and I/Q input from a file or a SoapySDR device followed by channel frequencies.
    // The rejected ones cover missing values, bad values, unknown options and pairs of inputs that
    // exclude each other.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--input", "a.wav", "--channel", "2", "--show", "pream,LPDU", "--show", "all", "--status"}, ""},
        {{"--input", "-", "--rate", "48000", "--workdir", "/tmp", "--log-to-disk", "--airmaster-logs"}, ""},
        {{"--device", "USB", "--headless", "--crlf"}, ""},
        {{"--input"}, "--input needs a file name, or - for standard input"},
        {{"--show", "PREAM,FOO"}, "--show: unknown option FOO (PREAM, SPDU, MPDU, LPDU, BDU, HFNPDU, HEX, VERB or all)"},
        {{"--channel", "0"}, "--channel: not a channel number: 0"},
        {{"--rate", "7k"}, "--rate: not a sample rate between 1000 and 1000000: 7k"},
        {{"--device", "1", "--input", "x.wav"}, "--device and --input exclude each other"},
        {{"-x"}, "unknown option -x (kavrik --help lists them)"},
        {{"--receiver", "enhanced"}, ""},
        {{"--receiver", "exact"}, ""},
        {{"--receiver", "best"}, "--receiver: not exact or enhanced: best"},
        {{"--receiver"}, "--receiver needs exact or enhanced"},
        {{"--iq-file", "b.cu8", "--sample-rate", "768000", "--threads", "3", "8927", "8936,8948.5"}, ""},
        {{"--soapysdr", "driver=airspyhf", "--sample-rate", "768000", "--gain-elements", "LNA=10", "--freq-offset", "-125000",
          "--antenna", "RX", "--device-settings", "biastee=true", "8977"},
         ""},
        {{"--iq-file", "b.cu8"}, "I/Q input needs the channel frequencies in kHz after the options, such as 8927 8936 8948"},
        {{"8927"}, "channel frequencies need I/Q input: --iq-file FILE or --soapysdr DEVICE"},
        {{"--input", "a.wav", "8927"}, "channel frequencies need I/Q input: --iq-file FILE or --soapysdr DEVICE"},
        {{"--iq-file", "b.cu8", "--input", "a.wav", "8927"}, "--iq-file and --input exclude each other"},
        {{"--iq-file", "b.cu8", "--soapysdr", "driver=x", "8927"}, "--iq-file and --soapysdr exclude each other"},
        {{"--soapysdr", "driver=x", "8927"}, "--soapysdr needs --sample-rate N"},
        {{"--iq-file", "b", "--sample-format", "S8", "8927"}, "--sample-format: not CU8, CS16, CF32 or WAV: S8"},
        {{"--iq-file", "b", "--threads", "0", "8927"}, "--threads: not a count between 1 and 256: 0"},
        {{"--iq-file", "b", "--gain", "loud", "8927"}, "--gain: not a number: \"loud\""},
    };
    // Checked both ways round: an empty error must come with options, and any error text must come
    // without them.
    for (const auto& c : cases) {
        const ParseResult r = ParseCommandLine(c.args);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.options.has_value(), c.error.empty());
    }
    // Parsing only keeps the --show text; ApplyShow turns it into display flags later and returns
    // an empty string on success. The lower-case "pream" is accepted here, so the names are
    // matched without regard to case.
    const auto r = ParseCommandLine(std::vector<std::string>{"--input", "a.wav", "--channel", "2", "--show", "pream,LPDU"});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->channel, 2);
    protocol::DisplayOptions o;
    EXPECT_EQ(ApplyShow(r.options->show, o), "");
    EXPECT_TRUE(o.pream && o.lpdu);
    EXPECT_FALSE(o.mpdu || o.hex || o.spdu);
    // No --receiver was given, so enhanced is the default.
    EXPECT_EQ(r.options->receiver.kind, modem::ReceiverKind::Enhanced);
    // I/Q input with frequencies in kHz, given both as a comma list and as separate words.
    const auto wide = ParseCommandLine(
        std::vector<std::string>{"--iq-file", "-", "--sample-format", "CS16", "--centerfreq", "8940.5", "8927,8936", "8948"});
    ASSERT_TRUE(wide.options);
    // The sample format is stored in lower case whatever case was typed.
    EXPECT_EQ(wide.options->sampleFormat, "cs16");
    // kHz become Hz: 8940.5 kHz is 8940500 Hz, and the channels 8927, 8936 and 8948 come out in
    // the order given, the comma list first.
    EXPECT_EQ(wide.options->centerHz, 8940500.0);
    EXPECT_EQ(wide.options->channelsHz, (std::vector<double>{8927000.0, 8936000.0, 8948000.0}));
    EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--receiver", "enhanced"}).options->receiver.kind,
              modem::ReceiverKind::Enhanced);
}

TEST(AudioTimers, FireOnTheAudiosTime) {
    // Each callback only counts its calls; they are passed in the order age, feed, clock tick.
    int ages = 0, feeds = 0, ticks = 0;
    AudioTimers timers({[&] { ++ages; }, [&] { ++feeds; }, [&] { ++ticks; }});
    for (int i = 0; i < 100; ++i) timers.OnBlock();
    EXPECT_EQ(ticks, 0);  // the clock timer waits for the first squitter
    timers.RestartClockTimer();
    // After a restart, 40 blocks make one tick: 39 give none and the 40th gives the first.
    for (int i = 0; i < 39; ++i) timers.OnBlock();
    EXPECT_EQ(ticks, 0);
    timers.OnBlock();
    EXPECT_EQ(ticks, 1);
    for (int i = 0; i < 20; ++i) timers.OnBlock();
    timers.RestartClockTimer();  // a new squitter: the next tick a full second later
    // Restarting 20 blocks into the next period starts a full 40 again, rather than firing 20
    // blocks later.
    for (int i = 0; i < 39; ++i) timers.OnBlock();
    EXPECT_EQ(ticks, 1);
    timers.OnBlock();
    EXPECT_EQ(ticks, 2);
    // Starting at 200 counts the 200 blocks already delivered, so 2400 blocks in all have passed
    // by the checks below.
    for (int i = 200; i < 2400; ++i) timers.OnBlock();
    EXPECT_EQ(ages, 1);
    // 20 feeds in 2400 blocks is one per 120 blocks, while the age callback fired once in the same
    // span.
    EXPECT_EQ(feeds, 20);
}

QCoreApplication& App() {
    // QCoreApplication keeps references to argc and argv, so they are static to outlive it; the
    // static local makes one application for the whole test binary, created at the first call.
    static int argc = 1;
    static char name[] = "program_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Reads back what the program wrote into a tmpfile: flush pending writes, rewind to the start,
// then read in 4096-byte pieces until fread returns zero.
std::string ReadAll(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    return text;
}

// Records, at the moment the device is stopped, whether the system table was already saved.
class OrderedDevice : public modem::testing::FakeAudioDevice {
public:
    // Set by the test to the system table's path before Stop can be called.
    fs::path table;
    bool savedBeforeStop = false;
    void Stop() override {
        // Checked before the base Stop runs, so it records the state at the moment stopping
        // begins.
        savedBeforeStop = fs::exists(table);
        FakeAudioDevice::Stop();
    }
};

struct TempDir {
    // The process id and test name keep concurrent test binaries and different tests from sharing
    // a folder; current_test_info is only set inside a running test, so a TempDir must be made
    // there.
    fs::path path = fs::temp_directory_path() / ("kavrik-program-test-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The configs subfolder is made up front; the destructor removes everything beneath the path,
    // including any table a run saved.
    TempDir() { fs::create_directories(path / "configs"); }
    ~TempDir() { fs::remove_all(path); }
};

TEST(ReceiverProgram, StartAndStopWithASoundCard) {
    App();
    TempDir dir;
    ProgramOptions options;
    options.workdir = dir.path;
    // The test keeps a reference to the fake after ownership moves into the program; it stays
    // usable only while the program lives.
    auto device = std::make_unique<OrderedDevice>();
    OrderedDevice& fake = *device;
    fake.table = dir.path / "configs" / "kavrik.dat";
    // The program's stdout and stderr go to temporary files, so stderr can be read back and
    // checked empty at the end.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    {
        ReceiverProgram program(options, out, err, std::move(device));
        EXPECT_EQ(program.OpenInput(), "");
        program.ReceiverStart({});
        EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"Open", "Reset", "Start"}));
        // Twenty blocks are handed in through the fake; the program counts them on another thread,
        // so the loop below polls for up to about two seconds.
        for (int i = 0; i < 20; ++i) fake.Deliver(0);
        for (int i = 0; i < 2000 && program.BlocksProcessed() < 20; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(program.BlocksProcessed(), 20);
        program.ReceiverStop();
        program.ReceiverStop();  // once is enough; again does nothing
        // The system table is saved first, then the device stops and closes, and only then
        // (the capture thread joined) are its buffers let go.
        EXPECT_TRUE(fake.savedBeforeStop);
        const auto calls = fake.Calls();
        // Only the calls from the first Stop onward are compared, so the second ReceiverStop must
        // add nothing after them.
        const auto stop = std::find(calls.begin(), calls.end(), "Stop");
        EXPECT_EQ(std::vector<std::string>(stop, calls.end()), (std::vector<std::string>{"Stop", "Reset", "Close", "Unprepare"}));
    }
    // Read after the program is destroyed, so anything written during its shutdown is included.
    EXPECT_EQ(ReadAll(err), "");
    std::fclose(out);
    std::fclose(err);
}

TEST(ReceiverProgram, ASoundCardThatWillNotOpenIsReportedAndTheProgramRunsOn) {
    App();
    TempDir dir;
    ProgramOptions options;
    options.workdir = dir.path;
    auto device = std::make_unique<modem::testing::FakeAudioDevice>();
    // The fake is told to fail Open with a bad device id.
    device->openResult = {modem::OpenError::BadDeviceId, {}};
    std::FILE* err = std::tmpfile();
    {
        ReceiverProgram program(options, stdout, err, std::move(device));
        // ReceiverStart is called without OpenInput, so the failing Open is met during start.
        program.ReceiverStart({});
        // A short pause lets the program run on after the failure before it is stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        program.ReceiverStop();
    }
    EXPECT_EQ(ReadAll(err), "Unable to Open Soundcard Input BADDEVICEID\n");
    // Even with no working input the system table is saved on shutdown.
    EXPECT_TRUE(fs::exists(dir.path / "configs" / "kavrik.dat"));
    std::fclose(err);
}

TEST(KavrikProcess, RecordingRawStreamAndResampledStreamGiveTheSameText) {
    const std::string wav = modem::testing::OffAirSquitterPath();
    const std::string original = std::string(KAVRIK_SHARED_TESTDATA) + "/real/squitter-gs3-12600.wav";
    // The test skips rather than fails when either recording is absent.
    if (!fs::exists(wav) || !fs::exists(original)) GTEST_SKIP() << "off-air recording not found at " << wav;
    TempDir dir;
    std::string out, err;
    // The WAV file is decoded first; its output is the reference for the raw run below.
    ASSERT_EQ(RunKavrik("--input " + wav + " --show all --workdir " + dir.path.string(), out, err), 0) << err;
    EXPECT_NE(out.find("REYKJAVIK - ICELAND  DB = 26  SV = 0"), std::string::npos) << out;
    // Without --crlf the output must contain no carriage return.
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(err, "");

    // The same audio as raw 16-bit samples on standard input, at its own rate and at 12600.
    auto raw = [&](const std::string& from, const fs::path& to) {
        // Reads info.frames shorts, one per frame, into one buffer and writes them with no header,
        // two bytes each.
        SF_INFO info{};
        SNDFILE* f = sf_open(from.c_str(), SFM_READ, &info);
        std::vector<short> samples(static_cast<std::size_t>(info.frames));
        sf_read_short(f, samples.data(), info.frames);
        sf_close(f);
        std::ofstream(to, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    };
    raw(wav, dir.path / "a.raw");
    raw(original, dir.path / "b.raw");
    std::string rawOut, resampledOut;
    // The raw file is given to RunKavrik as standard input; with no --rate the raw stream must
    // decode to exactly the WAV run's output.
    ASSERT_EQ(RunKavrik("--input - --show all --workdir " + dir.path.string(), rawOut, err, (dir.path / "a.raw").string()), 0)
        << err;
    EXPECT_EQ(rawOut, out);
    // The other recording, read as raw at 12600 samples per second, is resampled by the program;
    // only the SPDU display is asked for and only the station line is checked.
    ASSERT_EQ(RunKavrik("--input - --rate 12600 --show SPDU --workdir " + dir.path.string(), resampledOut, err,
                        (dir.path / "b.raw").string()),
              0)
        << err;
    EXPECT_NE(resampledOut.find("REYKJAVIK - ICELAND  DB = 26  SV = 0"), std::string::npos) << resampledOut;
}

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps carriage returns as they are, so line endings are compared exactly.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path kSamples = KAVRIK_SAMPLES_DIR;
// A fixed clock makes the timestamps in the output the same on every run, so whole transcripts can
// be compared.
const std::string kTranscriptOptions = " --show all --fixed-clock \"2024-05-05 13:00:00\"";

// The lines of a text that say what a burst carried (not how well it was received).
std::vector<std::string> Content(const std::string& text) {
    // Lines starting with "Preamble " are dropped; rfind from position 0 can only match at the
    // start.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Preamble ", 0) != 0) lines.push_back(line);
    return lines;
}

// Each receiver prints its own transcript of the demo, the enhanced one by default. A burst
// both decode prints the same text; only the preamble reports give each receiver's own
// measurements.
TEST(KavrikProcess, TheDemoRecordingGivesEachReceiversTranscript) {
    const std::string enhanced = ReadFile(kSamples / "demo-transcript.txt");
    const std::string exact = ReadFile(kSamples / "demo-transcript-exact.txt");
    // Both stored transcripts must agree once the preamble lines are removed.
    EXPECT_EQ(Content(enhanced), Content(exact));
    // The newline count minus the content line count is the number of preamble lines, so both
    // files hold the same number of preamble reports.
    EXPECT_EQ(std::count(enhanced.begin(), enhanced.end(), '\n') - static_cast<long>(Content(enhanced).size()),
              std::count(exact.begin(), exact.end(), '\n') - static_cast<long>(Content(exact).size()));
    struct Case {
        std::string options;
        // A reference is enough here: both transcripts outlive the loop.
        const std::string& expected;
    };
    // The case with no options checks that the default receiver gives the enhanced transcript.
    for (const Case& c : {Case{"", enhanced}, Case{"--receiver enhanced ", enhanced}, Case{"--receiver exact ", exact}}) {
        SCOPED_TRACE(c.options);
        // A fresh folder per run, so no table saved by one run is read by the next.
        TempDir dir;
        std::string out, err;
        ASSERT_EQ(RunKavrik(c.options + "--input " + (kSamples / "demo.wav").string() + kTranscriptOptions + " --workdir " +
                                dir.path.string(),
                            out, err),
                  0)
            << err;
        EXPECT_EQ(out, c.expected);
    }
}

// The live feed neither shows nor changes anything in the decoding: without any session bus it
// stays off silently, and on a bus it serves while the text stays the same.
TEST(KavrikProcess, TheDemoGivesItsTranscriptWithAndWithoutASessionBus) {
    const std::string expected = ReadFile(kSamples / "demo-transcript.txt");
    struct Case {
        std::string name, prefix;
    };
    // An address at a path that does not exist gives a bus that cannot be reached.
    std::vector<Case> cases = {{"no session bus", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kavrik-bus "}};
    // The private bus case runs only where the program named by DBUS_RUN_SESSION exists.
    if (fs::exists(DBUS_RUN_SESSION)) cases.push_back({"a private session bus", std::string(DBUS_RUN_SESSION) + " -- "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path errFile = dir.path / "err";
        const std::string command = c.prefix + KAVRIK_PROGRAM + " --input " + (kSamples / "demo.wav").string() +
                                    kTranscriptOptions + " --workdir " + dir.path.string() + " 2>" + errFile.string();
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        // pclose waits for the child and returns its wait status, decoded below with WIFEXITED and
        // WEXITSTATUS.
        const int status = ::pclose(pipe);
        const std::string err = ReadFile(errFile);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
        EXPECT_EQ(out, expected);
        // Stderr must be empty only in the case without a bus; under the private bus it is not
        // checked.
        if (c.prefix.find("DBUS_SESSION") == 0) {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(KavrikProcess, TheDemoAtOtherSampleRatesDecodesTheSameBursts) {
    TempDir dir;
    SF_INFO info{};
    // The demo is read as floats, one per frame.
    SNDFILE* f = sf_open((kSamples / "demo.wav").string().c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> audio(static_cast<std::size_t>(info.frames));
    sf_read_float(f, audio.data(), info.frames);
    sf_close(f);
    const std::string expected = ReadFile(kSamples / "demo-transcript.txt");
    for (int rate : {48000, 12000}) {
        SCOPED_TRACE(rate);
        std::vector<float> converted;
        // The converter runs from 7200 to the target rate, so the demo is taken to be at 7200
        // samples per second; 48000 and 12000 both lie above that, so each run gets upsampled
        // audio.
        platform::RateConverter converter(7200, rate, platform::ConversionQuality::Best);
        converter.Process(audio, true,
                          [&](std::span<const float> piece) { converted.insert(converted.end(), piece.begin(), piece.end()); });
        const fs::path path = dir.path / ("demo-" + std::to_string(rate) + ".wav");
        SF_INFO out{};
        out.samplerate = rate;
        out.channels = 1;
        // Written back as mono 16-bit PCM WAV at the new rate.
        out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* w = sf_open(path.string().c_str(), SFM_WRITE, &out);
        ASSERT_NE(w, nullptr);
        sf_write_float(w, converted.data(), static_cast<sf_count_t>(converted.size()));
        sf_close(w);
        // A working folder of its own: a run saves the system table it learnt, which the next
        // would read.
        const fs::path workdir = dir.path / std::to_string(rate);
        fs::create_directories(workdir / "configs");
        std::string text, err;
        ASSERT_EQ(RunKavrik("--input " + path.string() + kTranscriptOptions + " --workdir " + workdir.string(), text, err), 0)
            << err;
        // Only content lines are compared, since the preamble reports carry the receiver's
        // measurements of the audio.
        EXPECT_EQ(Content(text), Content(expected));
    }
}

TEST(KavrikProcess, AMissingRecordingGivesOneLineAndStatusTwo) {
    std::string out, err;
    // A missing file ends the run with status 2 and nothing on standard output.
    EXPECT_EQ(RunKavrik("--input /nonexistent/recording.wav", out, err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The message must begin the single stderr line; what follows the file name is not checked.
    EXPECT_EQ(err.rfind("kavrik: cannot read /nonexistent/recording.wav", 0), 0u) << err;
    // A bad --show value is also status 2, with the parser's error prefixed by "kavrik: " and
    // ended with a newline.
    EXPECT_EQ(RunKavrik("--show NOPE", out, err), 2);
    EXPECT_EQ(err, "kavrik: --show: unknown option NOPE (PREAM, SPDU, MPDU, LPDU, BDU, HFNPDU, HEX, VERB or all)\n");
}

// Decoding a recording maps neither ZeroMQ nor PortAudio (nor all they bring with them): each is
// opened by the output or the input that uses it. The dynamic loader's own account of the run
// (LD_DEBUG) names every object it maps, linked or opened later, over the whole run; a look at
// /proc/PID/maps would see one moment of it. A run with a ZeroMQ output shows that a library
// opened late is in that account.
TEST(KavrikProcess, DecodingARecordingOpensNeitherZeroMqNorPortAudio) {
    TempDir dir;
    auto loaded = [&](const std::string& name, const std::string& options) {
        // LD_DEBUG_OUTPUT sends the loader's log to files instead of stderr, where it would mix
        // with the program's own output.
        const fs::path trace = dir.path / name;
        const std::string command = "LD_DEBUG=files LD_DEBUG_OUTPUT=" + trace.string() + " " + KAVRIK_PROGRAM +
                                    " --headless --input " + (kSamples / "demo.wav").string() + " --show all --workdir " +
                                    dir.path.string() + options + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string text;  // one file per process: trace.PID
        // Every file starting with the name and a dot is joined, covering any further processes of
        // the run too.
        for (const auto& entry : fs::directory_iterator(dir.path))
            if (entry.path().filename().string().rfind(name + ".", 0) == 0) text += ReadFile(entry.path());
        return text;
    };
    // The port * lets ZeroMQ pick any free port, so the run cannot clash with a port already in
    // use.
    const std::string publishing = loaded("publishing", " --output json:zmq:tcp://127.0.0.1:*");
    // Without a loader trace even libsndfile is absent, and the test skips instead of passing with
    // no evidence.
    if (publishing.find("libsndfile.so") == std::string::npos) GTEST_SKIP() << "the dynamic loader gives no account of a run";
    EXPECT_NE(publishing.find("libzmq.so"), std::string::npos);

    const std::string decoding = loaded("decoding", "");
    EXPECT_NE(decoding.find("libsndfile.so"), std::string::npos);
    EXPECT_EQ(decoding.find("libzmq.so"), std::string::npos);
    EXPECT_EQ(decoding.find("libportaudio.so"), std::string::npos);
}

// Started outside any work folder (the applications menu of a desktop, a shell in the home),
// kavrik keeps its files in the user's folders: the system table is saved there and the files
// there are read at the next start; Log to Disk writes into the user's data folder.
TEST(KavrikProcess, OutsideAWorkFolderTheUsersFoldersAreUsed) {
    struct Case {
        const char* name;
        const char* xdg;  // XDG_CONFIG_HOME and XDG_DATA_HOME below the home; empty: unset
        const char* configs;
        const char* logs;
    };
    const Case cases[] = {
        {"XDG folders set", "xdg", "xdg/config/kavrik", "xdg/data/kavrik/logfiles"},
        {"XDG folders unset", "", ".config/kavrik", ".local/share/kavrik/logfiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The program is started inside this empty folder; it must stay empty, so nothing is
        // written to the current folder.
        const fs::path empty = dir.path / "empty";
        const fs::path home = dir.path / "home";
        fs::create_directories(empty);
        fs::create_directories(home);
        // env -u clears both XDG variables inherited from the test's own environment, so the unset
        // case really is unset.
        std::string environment = "cd " + empty.string() + " && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" + home.string();
        // An empty xdg string leaves them unset, so the program must fall back to folders under
        // HOME.
        if (*c.xdg != 0) {
            environment +=
                " XDG_CONFIG_HOME=" + (home / c.xdg / "config").string() + " XDG_DATA_HOME=" + (home / c.xdg / "data").string();
        }
        const std::string run = environment + " " + KAVRIK_PROGRAM + " --input " + (kSamples / "demo.wav").string() +
                                kTranscriptOptions + " --log-to-disk";
        std::string out;
        ASSERT_EQ(std::system((run + " >/dev/null 2>" + (dir.path / "err").string()).c_str()), 0);
        EXPECT_TRUE(fs::is_empty(empty));
        // The saved table has the same fixed size as in the other tests; the log file's name comes
        // from the fixed clock.
        EXPECT_EQ(fs::file_size(home / c.configs / "kavrik.dat"), 23568u);
        EXPECT_GT(fs::file_size(home / c.logs / "May05.txt"), 0u);

        // The next start reads the user's files: names of its own for every station.
        {
            // Each of the 128 lines holds the same name, ended with CRLF, so whichever entry a
            // station maps to, the second run prints this name.
            std::ofstream names(home / c.configs / "kavrik.txt", std::ios::binary);
            for (int i = 0; i < 128; ++i) names << "OWN NAME\r\n";
        }
        // The same command again, this time reading stdout through a pipe to look for the names.
        std::FILE* pipe = ::popen(run.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0);
        EXPECT_NE(out.find("OWN NAME"), std::string::npos);
        EXPECT_EQ(out.find("SHANNON"), std::string::npos);
        EXPECT_TRUE(fs::is_empty(empty));
    }
}

// A work folder named on the command line gets the configs/ it lacks, and the table is kept.
TEST(KavrikProcess, AWorkFolderWithoutConfigsGetsThem) {
    TempDir dir;
    // TempDir made configs; removing it makes the program create it.
    fs::remove_all(dir.path / "configs");
    std::string out, err;
    ASSERT_EQ(RunKavrik("--input " + (kSamples / "demo.wav").string() + " --show SPDU --workdir " + dir.path.string(), out, err),
              0);
    EXPECT_EQ(err, "");
    ASSERT_TRUE(fs::exists(dir.path / "configs" / "kavrik.dat"));
    // The same table size as after the other runs.
    EXPECT_EQ(fs::file_size(dir.path / "configs" / "kavrik.dat"), 23568u);
}

TEST(KavrikProcess, SigtermOrSigintSavesTheSystemTableAndEndsWithStatusZero) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        TempDir dir;
        const fs::path pidFile = dir.path / "pid";
        // The shell writes its own pid and then execs kavrik, so that pid is the program's and the
        // signal reaches it, not the shell.
        const std::string command = "echo $$ >" + pidFile.string() + "; exec " + KAVRIK_PROGRAM + " --input - --workdir " +
                                    dir.path.string() + " >/dev/null 2>&1";
        // Raw audio that never ends: the program waits for more when the signal comes.
        std::FILE* pipe = ::popen(command.c_str(), "w");
        ASSERT_NE(pipe, nullptr);
        // 7200 two-byte zero samples; the pipe stays open, so no end of input arrives.
        const std::vector<char> silence(7200 * 2, 0);
        std::fwrite(silence.data(), 1, silence.size(), pipe);
        std::fflush(pipe);
        pid_t pid = 0;
        // The pid file appears once the shell has run; it is polled for up to five seconds.
        for (int i = 0; i < 500 && pid == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream(pidFile) >> pid;
        }
        ASSERT_GT(pid, 0);
        // A signal sent before the program is ready would meet the default action and kill it,
        // which the normal-exit check below would not accept.
        ASSERT_TRUE(testing::WaitUntilCaught(pid, signal));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, signal);
        // pclose closes the pipe and waits for the program; the status must be a normal exit with
        // 0, not death by the signal.
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The table is saved during the signal shutdown, with the same size as after a normal run.
        EXPECT_EQ(fs::file_size(dir.path / "configs" / "kavrik.dat"), 23568u);
    }
}

}  // namespace
}  // namespace kavrik::program
