// kavrik on wideband I/Q: the worker pool's order, and the program end to end against each
// channel's audio alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "channel_workers.h"
#include "channelizer/channelizer.h"
#include "pdu_builders.h"
#include "protocol/station_data.h"
#include "run_kavrik.h"
#include "tools/synth/session.h"
#include "tools/synth/traffic.h"
#include "tools/synth/wav_writer.h"
#include "tools/widesynth/wideband.h"

namespace kavrik::program {
namespace {

namespace fs = std::filesystem;

// block[0] carries the block's index b, so each channel's list of seen values must read 0 to 399
// in order; the channel count of 5 lies between the thread counts, so with 8 threads the pool is
// expected to run only 5.
TEST(ChannelWorkers, EveryBlockOfEveryChannelIsDecodedOnceAndInOrder) {
    constexpr int kChannels = 5;
    constexpr int kBlocks = 400;
    for (const int threads : {1, 2, 8}) {
        std::vector<std::vector<int>> seen(kChannels);  // each channel's, on its own worker only
        std::vector<std::thread::id> owner(kChannels);
        // ownerLock guards owner and oneThreadPerChannel, which any worker may touch, while seen
        // needs no lock because each channel's list is written by that channel's worker alone.
        std::mutex ownerLock;
        bool oneThreadPerChannel = true;
        {
            // A ring of 3 makes the source wait on the workers most of the time.
            ChannelWorkers workers(kChannels, threads, 3, [&](int channel, const modem::SampleBlock& block) {
                {
                    std::lock_guard<std::mutex> hold(ownerLock);
                    auto& o = owner[static_cast<std::size_t>(channel)];
                    // A default id means no block of this channel has arrived yet, so the first
                    // call records which thread the channel is on.
                    if (o == std::thread::id{}) o = std::this_thread::get_id();
                    // The flag is and-ed, so one block of a channel on any other thread keeps it
                    // false for the rest of the run.
                    oneThreadPerChannel = oneThreadPerChannel && o == std::this_thread::get_id();
                }
                // The float holds the block index exactly, since every index up to 399 is a whole
                // number a float represents without loss.
                seen[static_cast<std::size_t>(channel)].push_back(static_cast<int>(block[0]));
            });
            // For threads 8 this expects 5: there is never more than one worker per channel.
            EXPECT_EQ(workers.Threads(), std::min(threads, kChannels));
            modem::SampleBlock block{};
            for (int b = 0; b < kBlocks; ++b)
                for (int c = 0; c < kChannels; ++c) {
                    block[0] = static_cast<float>(b);
                    workers.OnBlock(c, block);
                }
            // The checks below run only after Finish and after workers is destroyed at the closing
            // brace.
            workers.Finish();
        }
        EXPECT_TRUE(oneThreadPerChannel) << threads;
        for (int c = 0; c < kChannels; ++c) {
            // ASSERT stops at the first wrong count or order, rather than reporting up to 400
            // failures per channel.
            ASSERT_EQ(seen[static_cast<std::size_t>(c)].size(), static_cast<std::size_t>(kBlocks)) << threads;
            for (int b = 0; b < kBlocks; ++b) ASSERT_EQ(seen[static_cast<std::size_t>(c)][static_cast<std::size_t>(b)], b);
        }
    }
}

// The one worker spins inside its callback until release is set, so with a ring of 2 the source
// thread is left blocked in OnBlock; if Cancel did not free it, source.join() would never return
// and the test would hang.
TEST(ChannelWorkers, CancelFreesASourceWaitingOnAFullRing) {
    std::atomic<bool> release{false};
    ChannelWorkers workers(1, 1, 2, [&](int, const modem::SampleBlock&) {
        while (!release.load()) std::this_thread::yield();
    });
    std::thread source([&] {
        const modem::SampleBlock block{};
        for (int b = 0; b < 10; ++b) workers.OnBlock(0, block);  // waits from the third on
    });
    // Gives the source time to fill the ring and start waiting before Cancel is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before Cancel so the callback that is spinning can return.
    release = true;
    workers.Cancel();
    source.join();
}

// Each run in a work folder of its own, so that no run learns from the system table the one
// before it saved.
std::string FreshWorkdir(const fs::path& parent) {
    // The static counter gives each call in the process its own folder (run1, run2, …) under the
    // test's TempDir.
    static int runs = 0;
    const fs::path folder = parent / ("run" + std::to_string(++runs));
    fs::create_directories(folder / "configs");
    // The leading space lets the result be joined straight onto the other options.
    return " --workdir " + folder.string();
}

// The receiver's estimate of a burst's frequency error differs in its last digits between the
// channelizer's audio and the synthesizer's.
std::string WithoutFrequencyErrors(const std::string& text) {
    // For example "FREQ ERR -12.37 Hz" becomes "FREQ ERR x Hz"; the number may carry a minus sign
    // and a decimal point.
    return std::regex_replace(text, std::regex(R"(FREQ ERR -?[0-9.]+ Hz)"), "FREQ ERR x Hz");
}

struct TempDir {
    // The name is taken from the process id, so every TempDir in one test process shares the same
    // path; the tests build them one at a time, and each destructor removes the whole tree.
    TempDir() : path(fs::temp_directory_path() / ("kavrik-wide-" + std::to_string(::getpid()))) {
        fs::create_directories(path / "configs");
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Three channels (two of them neighbours 3 kHz apart), each with bursts of real traffic.
struct Band {
    // The rate at which the band is rendered and written; every run is passed the matching
    // --sample-rate 250000.
    static constexpr double kRate = 250000.0;
    std::vector<widesynth::WideChannel> channels;
    // Each channel's frequency in whole kHz as text, e.g. 8927000 Hz gives "8927", the form used
    // both as a command-line channel and in the "[8927.0 kHz]" headings.
    std::vector<std::string> khz;
    std::string centerKhz;
    // The total number of bursts over all channels, compared with the number of headings in a
    // wideband run.
    std::ptrdiff_t bursts = 0;

    explicit Band(const fs::path& folder) {
        const auto traffic = synth::PlanTraffic({1, 32.0, true}, 3);
        const std::vector<double> assigned = {8927000.0, 8930000.0, 8948000.0};
        for (const double hz : assigned) channels.push_back({hz, {}});
        const auto& planned = traffic.front().bursts;
        // Up to six planned bursts are dealt round the three channels: bursts 0 and 3 to channel
        // 0, 1 and 4 to channel 1, 2 and 5 to channel 2; a shorter plan leaves some channels with
        // fewer.
        for (std::size_t i = 0; i < 6 && i < planned.size(); ++i)
            channels[i % 3].bursts.push_back({planned[i].mode, planned[i].bytes, planned[i].offsetHz, 0.4});
        for (const auto& c : channels) bursts += static_cast<std::ptrdiff_t>(c.bursts.size());
        widesynth::WideOptions options;
        options.rate = kRate;
        options.centerHz = channelizer::MiddleOfChannels(assigned);
        char text[32];
        // The centre in kHz to three decimals, the form the single-channel run passes to
        // --centerfreq.
        std::snprintf(text, sizeof text, "%.3f", options.centerHz / 1000.0);
        centerKhz = text;
        const auto wide = widesynth::RenderWideband(options, channels);
        std::string error;
        // The same samples are written in both formats: cs16 for the file runs, cf32 for the
        // device run.
        EXPECT_TRUE(widesynth::WriteIq((folder / "band.cs16").string(), "cs16", kRate, wide.samples, error)) << error;
        EXPECT_TRUE(widesynth::WriteIq((folder / "band.cf32").string(), "cf32", kRate, wide.samples, error)) << error;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            // Each channel's bursts are also rendered on their own to a WAV file, whose decode is
            // the reference the wideband text must match.
            synth::Session session({}, {}, 11);
            for (const auto& b : channels[c].bursts) session.AddBurst(b);
            synth::WriteWav16((folder / ("channel" + std::to_string(c) + ".wav")).string(), session.Render().audio);
            // The cast truncates to whole kHz, e.g. 8948000 / 1000 gives "8948".
            khz.push_back(std::to_string(static_cast<int>(assigned[c] / 1000.0)));
        }
    }
};

// The texts of a wideband run, by the channel heading each burst.
std::map<std::string, std::string> ByChannel(const std::string& out) {
    // Keys are the kHz digits of the last heading seen; any line before the first heading is
    // gathered under the empty key.
    std::map<std::string, std::string> texts;
    std::istringstream lines(out);
    std::string current;
    // regex_match must cover the whole line, so only a line that is nothing but a heading such as
    // "[8930.0 kHz]" starts a new channel.
    const std::regex heading(R"(\[(\d+)\.0 kHz\])");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, heading)) {
            current = m[1];
        } else {
            // Appending means that when the same channel is headed again later, its bursts' texts
            // are joined in the order they were written.
            texts[current] += line + "\n";
        }
    }
    return texts;
}

// A wideband run must give, per channel, the same text as that channel's audio alone, with the
// channel's frequency carried in the headings, in the JSON lines and in the daily log.
TEST(KavrikWideband, EachChannelDecodesAsItsOwnAudioAndIsTaggedWithItsFrequency) {
    TempDir dir;
    const Band band(dir.path);
    // A lambda so that every run gets a fresh work folder; the fixed clock makes the times printed
    // by separate runs equal.
    const auto common = [&] { return FreshWorkdir(dir.path) + " --headless --fixed-clock '2024-05-01 12:00:00' --show all"; };
    const std::string channels = " " + band.khz[0] + " " + band.khz[1] + " " + band.khz[2];
    std::string out, err;
    // Once with a single worker and once with one worker per channel.
    for (const char* threads : {"1", "3"}) {
        ASSERT_EQ(RunKavrik(common() + " --threads " + threads + " --iq-file " + (dir.path / "band.cs16").string() +
                                " --sample-rate 250000" + channels,
                            out, err),
                  0)
            << err;
        const auto texts = ByChannel(out);
        EXPECT_EQ(texts.count(""), 0u) << "text before any channel heading:\n" << out;
        // One heading per burst, however many pieces its text is written in.
        const std::regex heading(R"(\[\d+\.0 kHz\])");
        // Counting the headings in the raw output checks there is exactly one per burst, which
        // ByChannel alone would not show.
        EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), heading), std::sregex_iterator()), band.bursts)
            << out;
        for (std::size_t c = 0; c < band.khz.size(); ++c) {
            std::string alone, aloneErr;
            ASSERT_EQ(RunKavrik(common() + " --input " + (dir.path / ("channel" + std::to_string(c) + ".wav")).string(), alone,
                                aloneErr),
                      0)
                << aloneErr;
            ASSERT_FALSE(alone.empty());
            const auto it = texts.find(band.khz[c]);
            ASSERT_NE(it, texts.end()) << band.khz[c] << " kHz missing from:\n" << out;
            // The channel's text gathered from the wideband run must equal the decode of its own
            // WAV once the frequency errors are masked.
            EXPECT_EQ(WithoutFrequencyErrors(it->second), WithoutFrequencyErrors(alone))
                << band.khz[c] << " kHz, " << threads << " threads";
        }
    }

    // One channel: no heading, the same text as its audio.
    ASSERT_EQ(RunKavrik(common() + " --iq-file " + (dir.path / "band.cs16").string() + " --sample-rate 250000 --centerfreq " +
                            band.centerKhz + " " + band.khz[2],
                        out, err),
              0)
        << err;
    std::string alone;
    // channel2.wav holds the bursts of the third channel, the one the run above was given.
    ASSERT_EQ(RunKavrik(common() + " --input " + (dir.path / "channel2.wav").string(), alone, err), 0);
    // With one channel there are no headings, so the whole output is compared.
    EXPECT_EQ(WithoutFrequencyErrors(out), WithoutFrequencyErrors(alone));

    // JSON lines: each with its channel's frequency, as many per channel as from its audio.
    ASSERT_EQ(RunKavrik(common() + " --output json:stdout --iq-file " + (dir.path / "band.cs16").string() +
                            " --sample-rate 250000" + channels,
                        out, err),
              0)
        << err;
    // The number of JSON lines seen for each value of "freq".
    std::map<std::string, int> perFreq;
    const std::regex freq(R"("freq":(\d+))");
    std::istringstream jsonLines(out);
    for (std::string line; std::getline(jsonLines, line);) {
        // Only lines that start a JSON object are counted; blank or other lines are skipped.
        if (line.empty() || line[0] != '{') continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, freq)) << line;
        ++perFreq[m[1]];
    }
    for (std::size_t c = 0; c < band.khz.size(); ++c) {
        const fs::path file = dir.path / ("alone" + std::to_string(c) + ".json");
        ASSERT_EQ(RunKavrik(common() + " --input " + (dir.path / ("channel" + std::to_string(c) + ".wav")).string() +
                                " --frequency " + band.khz[c] + " --output json:file:" + file.string(),
                            out, err),
                  0);
        std::ifstream a(file);
        int lines = 0;
        for (std::string line; std::getline(a, line);) ++lines;
        EXPECT_GT(lines, 0);
        // "freq" is in Hz and khz in whole kHz, so "8927" + "000" gives the key "8927000".
        EXPECT_EQ(perFreq[band.khz[c] + "000"], lines) << band.khz[c];
    }
    // No frequency other than the three channels may appear.
    EXPECT_EQ(perFreq.size(), band.khz.size());

    // The daily log: what each channel writes is headed by its frequency, in the log's line ends.
    const std::string workdir = FreshWorkdir(dir.path);
    // Strips the " --workdir " prefix that FreshWorkdir adds, leaving the folder's path.
    const fs::path workFolder = workdir.substr(std::string(" --workdir ").size());
    fs::create_directories(workFolder / "logfiles");
    ASSERT_EQ(RunKavrik(workdir + " --headless --fixed-clock '2024-05-01 12:00:00' --show all --log-to-disk --iq-file " +
                            (dir.path / "band.cs16").string() + " --sample-rate 250000" + channels,
                        out, err),
              0)
        << err;
    std::string log;
    // The log is taken from the .txt file found in logfiles; if there were several, the last one
    // read would win.
    for (const auto& entry : fs::directory_iterator(workFolder / "logfiles"))
        if (entry.path().extension() == ".txt") {
            std::ifstream in(entry.path(), std::ios::binary);
            log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    ASSERT_FALSE(log.empty()) << "no daily log";
    // The log must begin with a heading, with no text before it.
    EXPECT_EQ(log.rfind("[", 0), 0u) << log.substr(0, 200);
    std::set<std::string> logged;
    // The heading must end in CR LF, the log's line end, not a bare newline.
    const std::regex logHeading(R"(\[(\d+)\.0 kHz\]\r\n)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), logHeading); it != std::sregex_iterator(); ++it)
        logged.insert((*it)[1]);
    EXPECT_EQ(logged, std::set<std::string>(band.khz.begin(), band.khz.end()));
}

// Feeding the same cf32 samples through a test SDR device must give the same per-channel text as
// reading them from the file.
TEST(KavrikWideband, AnSdrGivesTheTextOfItsSamplesInAFile) {
    TempDir dir;
    const Band band(dir.path);
    const std::string options = " --headless --fixed-clock '2024-05-01 12:00:00' --show all --sample-rate 250000 " + band.khz[0] +
                                " " + band.khz[1] + " " + band.khz[2];
    std::string fromFile, err;
    ASSERT_EQ(RunKavrik(FreshWorkdir(dir.path) + options + " --iq-file " + (dir.path / "band.cf32").string(), fromFile, err), 0)
        << err;
    ASSERT_FALSE(fromFile.empty());

    // The test device plays the file as fast as it is read and then falls silent, which the
    // program waits out for ever: it is stopped once every burst is out.
    const fs::path out = dir.path / "sdr.txt";
    const fs::path errFile = dir.path / "sdr.err";
    // The size of the file run's output is the point at which every burst has been written by the
    // device run.
    const std::string bytes = std::to_string(fromFile.size());
    // The program runs in the background; the shell polls its output size every 0.1 s, up to 100
    // times, waits 0.2 s more, sends SIGTERM and returns the program's status through wait, which
    // must be 0.
    const std::string script = std::string("SOAPY_SDR_PLUGIN_PATH=") + KAVRIK_SOAPY_MODULES +
                               " SOAPY_SDR_ROOT=" + KAVRIK_SOAPY_ROOT + " " + KAVRIK_PROGRAM + FreshWorkdir(dir.path) + options +
                               " --soapysdr driver=kavriktest,rate=250000,pace=fast,file=" + (dir.path / "band.cf32").string() +
                               " >" + out.string() + " 2>" + errFile.string() +
                               " & pid=$!; for i in $(seq 100); do [ $(stat -c %s " + out.string() + ") -ge " + bytes +
                               " ] && break; sleep 0.1; done; sleep 0.2; kill -TERM $pid; wait $pid";
    // std::system gives a wait status, hence the WIFEXITED check before reading the exit code.
    const int status = std::system(script.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream o(out), e(errFile);
    const std::string fromSdr(std::istreambuf_iterator<char>(o), {});
    const std::string sdrErr(std::istreambuf_iterator<char>(e), {});
    // The channels' bursts that end together may come out in either order.
    EXPECT_EQ(fromSdr.size(), fromFile.size()) << sdrErr;
    EXPECT_EQ(ByChannel(fromSdr), ByChannel(fromFile)) << sdrErr;
}

// What one channel learns of the ground stations serves every channel: a system table heard on
// the second channel gives the first channel's squitter its frequencies, and is the one saved.
TEST(KavrikWideband, ATableHeardOnOneChannelServesEveryChannelAndIsSaved) {
    TempDir dir;
    // One version number shared by the table sent on 8948 kHz and the squitter on 8927 kHz.
    constexpr int kVersion = 0x0A5;
    pdu::TableStation station;
    station.id = 5;
    station.frequencies = {{8927000, 1}, {8948000, 2}};
    const auto packet = pdu::BuildSystemTablePacket(0, 1, kVersion, pdu::BuildSystemTableData({station}));
    const auto table = pdu::BuildUplinkMpdu(5, 1, {{0, 3, {pdu::BuildLpdu(0x0D, pdu::BuildSystemTableHfnpdu(packet))}}});
    pdu::SquitterFields fields;
    fields.groundStationId = 5;
    fields.tableVersion = kVersion;
    fields.frequencies = 0x3;
    const std::vector<widesynth::WideChannel> channels = {
        {8927000.0, {{6, pdu::BuildSquitter(fields), 0.0, 5.0}}},
        {8948000.0, {{0, table, 0.0, 0.4}}},
    };
    widesynth::WideOptions options;
    options.rate = 250000.0;
    options.centerHz = channelizer::MiddleOfChannels({8927000.0, 8948000.0});
    std::string error;
    ASSERT_TRUE(widesynth::WriteIq((dir.path / "band.cf32").string(), "cf32", options.rate,
                                   widesynth::RenderWideband(options, channels).samples, error))
        << error;

    const fs::path work = dir.path / "shared";
    fs::create_directories(work / "configs");
    std::string out, err;
    // One worker: the channels' blocks are decoded in the band's time order.
    ASSERT_EQ(RunKavrik(" --workdir " + work.string() + " --headless --show all --threads 1 --iq-file " +
                            (dir.path / "band.cf32").string() + " --sample-rate 250000 8927 8948",
                        out, err),
              0)
        << err;
    const auto texts = ByChannel(out);
    // Both channels must have text of their own in the output.
    ASSERT_EQ(texts.count("8948"), 1u) << out;
    ASSERT_EQ(texts.count("8927"), 1u) << out;
    EXPECT_NE(texts.at("8948").find("Ground Station ID 5 "), std::string::npos) << out;
    // The squitter on 8927 kHz can only list both frequencies from the table heard on the 8948 kHz
    // channel.
    EXPECT_NE(texts.at("8927").find("Active freqs (Hz)     8927 KHz     8948 KHz "), std::string::npos) << out;

    // The table saved in the work folder's configs is read back and must be the one heard: its
    // version and its second frequency.
    std::ifstream saved(work / "configs" / "kavrik.dat", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(saved), {}};
    const protocol::SystemTable stored = protocol::ParseSystemTable(bytes);
    EXPECT_EQ(stored.version, kVersion);
    EXPECT_EQ(stored.records[0].frequencies[1].hz, 8948000);
}

// Each bad command line must end with status 2, write nothing to standard output, and write
// exactly one line to standard error that starts with "kavrik: " and holds the expected words.
TEST(KavrikWideband, BadInputIsOneLineAndStatusTwo) {
    TempDir dir;
    // 1000 zero samples are enough for a valid file; the runs fail before decoding anything.
    std::vector<modem::Cf> samples(1000);
    std::string error;
    ASSERT_TRUE(widesynth::WriteIq((dir.path / "band.cf32").string(), "cf32", 250000.0, samples, error)) << error;
    const std::string band = (dir.path / "band.cf32").string();
    // One work folder is shared by all cases because none of them gets as far as decoding.
    const std::string common = " --headless --workdir " + dir.path.string();
    struct Case {
        std::string arguments;
        std::string line;  // a part of the one line
    };
    const std::vector<Case> cases = {
        {"--iq-file " + band + " --sample-rate 250000", "needs the channel frequencies"},
        {"8927", "channel frequencies need I/Q input"},
        {"--iq-file " + band + " --sample-rate 250000 8927 9300", "outside the band"},
        {"--iq-file " + band + " --sample-rate 250000 --centerfreq 7000 8927", "8927"},
        {"--iq-file " + band + " --sample-rate 250000.5 8927", "whole number"},
        {"--iq-file " + band + " --sample-rate 5000 8927", "does not fit"},
        {"--iq-file " + band + " 8927", "rate"},
        {"--iq-file " + band + " --sample-format S8 --sample-rate 250000 8927", "--sample-format"},
        {"--iq-file " + (dir.path / "band.xyz").string() + " --sample-rate 250000 8927", "format"},
        {"--iq-file " + (dir.path / "none.cf32").string() + " --sample-rate 250000 8927", "none.cf32"},
        {"--iq-file " + band + " --sample-rate 250000 89x7", "89x7"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunKavrik(common + " " + c.arguments, out, err), 2) << c.arguments;
        // Exactly one newline means the message is a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.arguments << ": " << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << c.arguments << ": " << err;
        EXPECT_EQ(err.rfind("kavrik: ", 0), 0u) << err;
        EXPECT_TRUE(out.empty()) << c.arguments;
    }
}

// Runs `command` through the shell with its standard error on a terminal of its own (standard
// output to /dev/null); returns its exit status and what the terminal showed.
int RunOnTerminal(const std::string& command, std::string& shown) {
    // Opens the master side of a pseudo-terminal; setup failures return -1, the same value as a
    // run ended by a signal.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return -1;
    // The slave side, which the child's standard error will be, so the program sees a terminal
    // there.
    const int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (screen < 0) return -1;
    const pid_t pid = ::fork();
    // In the child: standard error goes to the terminal and the command runs under sh; exit status
    // 127 reports that execl failed.
    if (pid == 0) {
        ::dup2(screen, STDERR_FILENO);
        ::execl("/bin/sh", "sh", "-c", (command + " >/dev/null").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(screen);
    // Read while it runs, so that the terminal never fills.
    shown.clear();
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    int status = 0;
    for (bool running = true; running;) {
        // WNOHANG returns 0 while the child runs; after it exits the loop reads once more, so what
        // it wrote last is not lost.
        running = ::waitpid(pid, &status, WNOHANG) == 0;
        char buffer[4096];
        // With O_NONBLOCK a read with nothing waiting returns -1 at once, ending this inner loop
        // until the next pass.
        for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
        if (running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(terminal);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An I/Q file over a minute long shows the same progress line as an audio file on a terminal;
// standard input, whose length is not known, and standard error to a file show none.
TEST(KavrikWideband, AnIqFileShowsItsProgressOnATerminal) {
    TempDir dir;
    // 12000 × 70 samples at 12000 per second last 70 s, shown as 1:10.
    const std::vector<modem::Cf> samples(12000 * 70);
    std::string error;
    const std::string band = (dir.path / "band.cf32").string();
    ASSERT_TRUE(widesynth::WriteIq(band, "cf32", 12000.0, samples, error)) << error;
    const std::string options = FreshWorkdir(dir.path) + " --headless --sample-rate 12000 8912";
    std::string shown;
    ASSERT_EQ(RunOnTerminal(std::string(KAVRIK_PROGRAM) + options + " --iq-file " + band, shown), 0) << shown;
    // 10 s of 70 is 14.3%, and 60 s of 70 is 85.7%, shown as 85%: the percentage is cut down, not
    // rounded.
    EXPECT_NE(shown.find("\rkavrik:  14%  0:10 of 1:10"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rkavrik:  85%  1:00 of 1:10"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rkavrik: 100%  1:10 of 1:10\r\n"), std::string::npos) << shown;  // the terminal adds the CR

    // With --iq-file - the samples come from standard input, so the length is not known and
    // nothing may appear on the terminal.
    ASSERT_EQ(RunOnTerminal(std::string(KAVRIK_PROGRAM) + options + " --sample-format CF32 --iq-file - <" + band, shown), 0);
    EXPECT_EQ(shown, "");
    std::string out, err;
    // RunKavrik sends standard error to a file, not a terminal, so no progress line may be
    // written.
    ASSERT_EQ(RunKavrik(options + " --iq-file " + band, out, err), 0);
    EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace kavrik::program
