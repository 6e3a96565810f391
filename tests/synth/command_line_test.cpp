/*
 * Tests the synth tool's argument parsing, its burst planning and its one-line burst summary. It
 * also runs the built tool, at the path given by KAVRIK_SYNTH_TOOL, as a child process to check
 * its stdout, the WAV file it writes and its exit codes. Parse failures surface as UsageError,
 * with a message that names the option at fault, and the tool exits with status 2 on them.
 */
#include "tools/synth/command_line.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "modem/burst_mode.h"
#include "protocol/frame_judge.h"

namespace kavrik::synth {
namespace {

// Wraps the initializer list in a span; the list's storage lives until the end of the full
// expression, which covers the parse.
CommandLine Parse(std::initializer_list<std::string_view> args) {
    return ParseCommandLine(std::span<const std::string_view>(args.begin(), args.size()));
}

TEST(CommandLine, ParsesListsPresetsAndDefaults) {
    // Both "--opt value" and "--opt=value" forms are mixed here, and a second --mode appends to
    // the list rather than replacing it.
    const CommandLine cl = Parse({"--out", "x.wav", "--mode", "4,6", "--mode=1", "--offset", "25,-40.5", "--snr", "12",
                                  "--channel", "poor", "--rolloff", "0.25", "--gap=1.5", "--seed", "9", "--random-bytes", "10"});
    EXPECT_EQ(cl.out, "x.wav");
    EXPECT_EQ(cl.modes, (std::vector<int>{4, 6, 1}));
    EXPECT_EQ(cl.offsetsHz, (std::vector<double>{25.0, -40.5}));
    EXPECT_EQ(cl.channel.snrDb, 12.0);
    ASSERT_TRUE(cl.channel.fading.has_value());
    // The "poor" preset maps to a 1 Hz Doppler spread.
    EXPECT_DOUBLE_EQ(cl.channel.fading->spreadHz, 1.0);
    EXPECT_DOUBLE_EQ(cl.synthesis.rolloff, 0.25);
    EXPECT_DOUBLE_EQ(cl.gapSeconds, 1.5);
    // --gap also sets the synthesis trailing gap.
    EXPECT_DOUBLE_EQ(cl.synthesis.trailingGapSeconds, 1.5);
    EXPECT_EQ(cl.seed, 9u);
    EXPECT_EQ(cl.randomCount, 10u);
    // Without --bursts, the burst count equals the number of modes given: 3 here, and 1 for the
    // default mode list {0} below.
    EXPECT_EQ(cl.bursts, 3);

    const CommandLine plain = Parse({"--out", "y.wav"});
    EXPECT_EQ(plain.modes, std::vector<int>{0});
    EXPECT_FALSE(plain.channel.snrDb.has_value());
    EXPECT_FALSE(plain.channel.fading.has_value());
    EXPECT_EQ(plain.bursts, 1);
    EXPECT_TRUE(Parse({"--help"}).help);
}

TEST(CommandLine, RejectsBadArgumentsWithTheOptionNamed) {
    struct Case {
        std::vector<std::string_view> args;
        const char* message;
    };
    // Each message is matched as a substring. For the roll-off case, a carrier of 1440 Hz and 1800
    // symbols per second give a half-width of 900·(1+0.5) = 1350 Hz, which allows offsets from
    // 1350−1440 = −90 up to 3600−1440−1350 = 810 Hz.
    const Case cases[] = {
        {{"--mode", "1"}, "--out FILE.wav is required"},
        {{"--out", "x.wav", "--mode", "8"}, "--mode: must be 0..7"},
        {{"--out", "x.wav", "--mode", "4,,5"}, "--mode: not a number"},
        {{"--out", "x.wav", "--snr", "loud"}, "--snr: not a number"},
        {{"--out", "x.wav", "--snr"}, "--snr: missing value"},
        {{"--out", "x.wav", "--channel", "stormy"}, "--channel: must be good"},
        {{"--out", "x.wav", "--rolloff", "0"}, "--rolloff: must be in (0, 1]"},
        {{"--out", "x.wav", "--gap", "-1"}, "--gap: must be"},
        {{"--out", "x.wav", "--bursts", "0"}, "--bursts: must be at least 1"},
        {{"--out", "x.wav", "--bytes", "abc"}, "--bytes: odd number"},
        {{"--out", "x.wav", "--bytes", "zz"}, "--bytes: not a hex byte"},
        {{"--out", "x.wav", "--bytes", "00", "--random-bytes"}, "exclude each other"},
        {{"--out", "x.wav", "--checked-bytes", "--random-bytes"}, "--checked-bytes excludes"},
        {{"--out", "x.wav", "--offset", "0,982"}, "--offset: 982 Hz takes the burst outside 0..3600 Hz (allowed -261..981 Hz"},
        {{"--out", "x.wav", "--offset", "-262"}, "--offset: -262 Hz takes the burst outside"},
        {{"--out", "x.wav", "--offset", "-200", "--rolloff", "0.5"}, "(allowed -90..810 Hz at roll-off 0.5)"},
        {{"--out", "x.wav", "--seed", "-3"}, "--seed: not a number"},
        {{"--out", "x.wav", "--help=yes"}, "--help: takes no value"},
        {{"--out", "x.wav", "--loud"}, "unknown option '--loud'"},
    };
    for (const Case& c : cases) {
        // An accepted argument list is reported as a failure; any exception other than UsageError
        // escapes and fails the test.
        try {
            ParseCommandLine(c.args);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(CommandLine, PlanCyclesModesAndOffsetsAndDrawsRandomPayloadsFromTheSeed) {
    // Modes cycle with period 2 and offsets with period 3 over four bursts.
    CommandLine cl = Parse({"--out", "x.wav", "--mode", "6,0", "--offset", "10,20,30", "--bursts", "4", "--random-bytes"});
    const std::vector<BurstRequest> plan = PlanBursts(cl);
    ASSERT_EQ(plan.size(), 4u);
    const int modes[] = {6, 0, 6, 0};
    const double offsets[] = {10, 20, 30, 10};
    // Bare --random-bytes fills each mode to capacity: 67 bytes for mode 6 and 405 for mode 0.
    const std::size_t sizes[] = {67, 405, 67, 405};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plan[i].mode, modes[i]);
        EXPECT_EQ(plan[i].offsetHz, offsets[i]);
        EXPECT_EQ(plan[i].bytes.size(), sizes[i]);
        EXPECT_DOUBLE_EQ(plan[i].leadingGapSeconds, 0.5);
    }
    // Each burst draws fresh bytes, but the same seed reproduces the whole plan and a new seed
    // changes it.
    EXPECT_NE(plan[0].bytes, plan[2].bytes);
    EXPECT_EQ(PlanBursts(cl)[1].bytes, plan[1].bytes);
    cl.seed = 2;
    EXPECT_NE(PlanBursts(cl)[1].bytes, plan[1].bytes);

    cl.bytes = std::vector<std::uint8_t>(100, 0x55);
    EXPECT_THROW(PlanBursts(cl), UsageError);  // 100 bytes do not fit mode 6
}

// --checked-bytes: every mode's payload fills it and passes the link layer's frame checks.
TEST(CommandLine, CheckedPayloadsPassTheFrameChecksInEveryMode) {
    CommandLine cl = Parse({"--out", "x.wav", "--mode", "0,1,2,3,4,5,6,7", "--checked-bytes"});
    const protocol::LinkFrameJudge judge;
    for (const BurstRequest& burst : PlanBursts(cl)) {
        SCOPED_TRACE(burst.mode);
        // With --checked-bytes, every mode's payload fills that mode's full byte capacity.
        EXPECT_EQ(burst.bytes.size(), static_cast<std::size_t>(modem::kBurstModes[static_cast<std::size_t>(burst.mode)].bytes));
        EXPECT_TRUE(judge.BurstChecks(burst.bytes));
    }
}

TEST(CommandLine, SummaryNamesModeOffsetStartAndBytes) {
    PlacedBurst b;
    b.mode = 4;
    b.offsetHz = 25.0;
    b.firstSymbolSample = 3632;
    b.bytes = {0x0a, 0x1b, 0xff};
    // Start time is 3632 / 7200 = 0.504444 s; the offset is signed with one decimal place, and the
    // bytes are printed as lowercase hex.
    EXPECT_EQ(FormatBurstSummary(2, b), "burst 2: mode 4 offset +25.0 Hz start 0.504444 s (sample 3632) bytes 0a1bff");
}

struct ToolRun {
    int exitCode;
    std::string out;
};

// Runs the tool through the shell with stderr discarded and collects stdout. The exit code stays
// −1 if popen fails or the child does not exit normally.
ToolRun RunTool(const std::string& args) {
    const std::string command = std::string(KAVRIK_SYNTH_TOOL) + " " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ToolRun run{-1, {}};
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CommandLineTool, WritesTheWavAndReportsEachBurst) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kavrik_synth_cli_" + std::to_string(::getpid()) + ".wav");
    const ToolRun run = RunTool("--out " + path.string() + " --mode 4,6 --bytes 0a1b2c --offset 25 --snr 20 --gap 0.5");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "burst 1: mode 4 offset +25.0 Hz start 0.504444 s (sample 3632) bytes 0a1b2c\n"
              "burst 2: mode 6 offset +25.0 Hz start 3.108333 s (sample 22380) bytes 0a1b2c\n");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.samplerate, 7200);
    // The file length follows from where burst 2's shaped samples begin (22380 − 32). It adds (531
    // + 72·45)·4 = 15084 symbol samples, 64 samples of filter tails, and 3600 samples of trailing
    // gap.
    EXPECT_EQ(info.frames, 22380 - 32 + (531 + 72 * 45) * 4 + 64 + 3600);
    sf_close(file);
    std::filesystem::remove(path);
}

TEST(CommandLineTool, ExitsWithTwoOnBadArguments) {
    // Each of these argument sets is invalid, so the tool must exit with 2, whereas --help
    // succeeds with 0.
    for (const char* args : {"--out x.wav --mode 9", "--mode 1", "--out x.wav --snr", "--nonsense"})
        EXPECT_EQ(RunTool(args).exitCode, 2) << args;
    EXPECT_EQ(RunTool("--help").exitCode, 0);
}

}  // namespace
}  // namespace kavrik::synth
