// The main window with wideband I/Q input: the channel drop-down, the channel table, the text
// of every channel, and a window with audio input that stays as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "channel_rows.h"
#include "channel_strip.h"
#include "channelizer/channelizer.h"
#include "decoder_window_layout.h"
#include "receiver_program.h"
#include "tools/synth/traffic.h"
#include "tools/widesynth/wideband.h"
#include "ui/spectrum/spectrum_view.h"
#include "window_program.h"
#include "window_test_support.h"

namespace kavrik::window {
namespace {

namespace fs = std::filesystem;
using testing::RunUntil;
using testing::ScriptedBoxes;
using testing::Settle;

constexpr double kRate = 48000.0;
const std::vector<double> kChannelsHz = {8927000.0, 8936000.0};

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("kavrik-channels-test-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path / "configs"); }
    ~TempDir() { fs::remove_all(path); }
};

program::ProgramOptions WidebandOptions(const fs::path& workdir, const fs::path& file) {
    program::ProgramOptions options;
    options.iqFile = file.string();
    options.sampleFormat = "cf32";
    options.iqRate = kRate;
    options.channelsHz = kChannelsHz;
    options.show = "all";
    options.fixedClock = protocol::CalendarTime{2024, 5, 1, 12, 0, 0};
    options.workdir = workdir;
    options.threads = 1;  // the channels' bursts in one order, run after run
    return options;
}

// A steady tone in each channel: 1000 Hz in the first channel's audio, 2500 Hz in the second's.
fs::path WriteTones(const fs::path& folder, double seconds) {
    const double center = channelizer::MiddleOfChannels(kChannelsHz);
    const double tones[] = {kChannelsHz[0] + 1000.0 - center, kChannelsHz[1] + 2500.0 - center};
    std::vector<std::complex<float>> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t n = 0; n < samples.size(); ++n) {
        std::complex<double> sum;
        for (const double hz : tones) sum += std::polar(0.3, 2.0 * M_PI * hz * static_cast<double>(n) / kRate);
        samples[n] = std::complex<float>(sum);
    }
    const fs::path file = folder / "tones.cf32";
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof samples[0]));
    return file;
}

// Real traffic on the first channel (its squitter first), two bursts without a squitter on the
// second.
struct Traffic {
    fs::path file;
    std::vector<int> bursts, squitters;  // per channel, as sent
};

Traffic WriteTraffic(const fs::path& folder) {
    const auto planned = synth::PlanTraffic({1, 32.0, true}, 3).front().bursts;
    std::vector<widesynth::WideChannel> channels{{kChannelsHz[0], {}}, {kChannelsHz[1], {}}};
    Traffic t;
    t.bursts = {0, 0};
    t.squitters = {0, 0};
    for (std::size_t i = 0; i < 6 && i < planned.size(); ++i) {
        const std::size_t c = i < 4 ? 0 : 1;
        if (c == 1 && planned[i].what == "squitter") continue;
        channels[c].bursts.push_back({planned[i].mode, planned[i].bytes, planned[i].offsetHz, 0.4});
        ++t.bursts[c];
        if (planned[i].what == "squitter") ++t.squitters[c];
    }
    widesynth::WideOptions options;
    options.rate = kRate;
    options.centerHz = channelizer::MiddleOfChannels(kChannelsHz);
    const auto wide = widesynth::RenderWideband(options, channels);
    t.file = folder / "traffic.cf32";
    std::string error;
    EXPECT_TRUE(widesynth::WriteIq(t.file.string(), "cf32", kRate, wide.samples, error)) << error;
    return t;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string WithoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(ChannelRows, TheTableSaysCountsAndTheLastGroundStationByNameOrId) {
    struct Case {
        int station;  // -1: no squitter
        const char* name;
        const char* shown;
    };
    for (const Case& c : {Case{-1, "", ""}, Case{7, "Shannon   ", "Shannon"}, Case{9, "UNKNOWN", "ID 9"}, Case{12, "  ", "ID 12"},
                          Case{0, "", "ID 0"}}) {
        program::ChannelCounters counters;
        counters.BurstDecoded();
        counters.BurstDecoded();
        if (c.station >= 0) counters.SquitterHeard(c.station, c.name);
        const auto row = ChannelRowTexts(8927000.0, counters);
        EXPECT_EQ(row[0], "8927.0 kHz");
        EXPECT_EQ(row[1], "2");
        EXPECT_EQ(row[2], c.station >= 0 ? "1" : "0");
        EXPECT_EQ(row[3], c.shown) << c.name;
    }
    EXPECT_EQ(ChannelName(10081500.0), "10081.5 kHz");
}

TEST(ChannelRows, TheTextOfAllChannelsIsNewestFirstAndKeepsWhatOneDecoderKeeps) {
    NewestFirstText text;
    text.Add("[8927.0 kHz]\nfirst\n");
    text.Add("[8936.0 kHz]\nsecond\n");
    EXPECT_EQ(text.Text(), "[8936.0 kHz]\nsecond\n[8927.0 kHz]\nfirst\n");
    const std::string older(protocol::OutputSink::kOlderWindowTextKept + 100, 'x');
    text.Add(older);
    text.Add("new\n");
    EXPECT_EQ(text.Text(), "new\n" + older.substr(0, protocol::OutputSink::kOlderWindowTextKept));
    text.Clear();
    EXPECT_EQ(text.Text(), "");
}

// With audio input the window is the template alone; with I/Q input every control stays where
// the template puts it, and the strip sits below them all, inside the window.
TEST(ChannelsWindow, AudioInputKeepsTheTemplateAndIqInputAddsTheStripBelowIt) {
    TempDir dir;
    ScriptedBoxes boxes;
    program::ProgramOptions audio;
    audio.input = (fs::path(KAVRIK_SAMPLES_DIR) / "demo.wav").string();
    audio.workdir = dir.path;
    WindowProgram plain(audio, boxes);
    DecoderWindow& a = plain.Window();
    EXPECT_EQ(a.ChannelsStrip(), nullptr);
    EXPECT_TRUE(a.findChildren<QComboBox*>().isEmpty());
    EXPECT_TRUE(a.findChildren<QTableWidget*>().isEmpty());
    DecoderWindow bare(boxes);
    EXPECT_EQ(a.size(), bare.size());

    const fs::path tones = WriteTones(dir.path, 0.5);
    WindowProgram wide(WidebandOptions(dir.path, tones), boxes);
    DecoderWindow& w = wide.Window();
    ChannelStrip* strip = w.ChannelsStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(w.width(), a.width());
    EXPECT_GT(w.height(), a.height());
    int lowest = 0;
    for (const ControlSpec& c : DecoderWindowControls()) {
        if (c.id == 0) continue;
        QWidget* control = w.Control<QWidget>(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->geometry(), a.Control<QWidget>(c.id)->geometry()) << c.id;
        lowest = std::max(lowest, control->geometry().bottom());
    }
    EXPECT_GT(strip->geometry().top(), lowest);
    EXPECT_TRUE(w.rect().contains(strip->geometry()));
    for (const QWidget* part : strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(strip->rect().contains(part->geometry())) << part->metaObject()->className();
    EXPECT_TRUE(strip->Choice()->geometry().bottom() < strip->Table()->geometry().top());
}

// The waterfall draws only the chosen channel's blocks: the first channel's tone until the
// drop-down switches, the second's from then on.
TEST(ChannelsWindow, TheDropDownChoosesWhoseBlocksTheWaterfallDraws) {
    TempDir dir;
    ScriptedBoxes boxes;
    const fs::path tones = WriteTones(dir.path, 3.0);
    WindowProgram program(WidebandOptions(dir.path, tones), boxes);  // at the file's own speed
    ASSERT_EQ(program.OpenInput(), "");
    DecoderWindow& window = program.Window();
    QComboBox* choice = window.ChannelsStrip()->Choice();
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), "8927.0 kHz");
    EXPECT_EQ(choice->itemText(1), "8936.0 kHz");
    EXPECT_EQ(choice->currentIndex(), 0);

    bool ended = false;
    program.Start([&] { ended = true; });
    window.Control<QCheckBox>(id::kSpectrum)->click();
    spectrum::SpectrumView* view = window.Spectrum();
    ASSERT_TRUE(RunUntil([&] { return view->BlocksDrawn() >= 40; }, std::chrono::seconds(30)));
    choice->setCurrentIndex(1);
    EXPECT_EQ(program.Program().ShownChannel(), 1);
    ASSERT_TRUE(RunUntil([&] { return ended; }, std::chrono::seconds(30)));
    Settle();

    // Each column's brightest row: 1000 Hz lies low in the picture, 2500 Hz high.
    const QImage& picture = view->Logic().Picture();
    const auto toneOf = [&](int x) {
        int best = 0, row = 0;
        for (int y = 0; y < spectrum::kSpectrumRows; ++y)
            if (qGray(picture.pixel(x, y)) > best) best = qGray(picture.pixel(x, y)), row = y;
        return row > spectrum::kSpectrumRows / 2 ? 1000 : 2500;
    };
    const int drawn = static_cast<int>(view->BlocksDrawn());
    ASSERT_LT(spectrum::kSpectrumColumn + drawn, picture.width());
    int first = 0, second = 0;
    for (int x = spectrum::kSpectrumColumn; x < spectrum::kSpectrumColumn + drawn; ++x) (toneOf(x) == 1000 ? first : second)++;
    EXPECT_GE(first, 30);
    EXPECT_GE(second, 30);
    EXPECT_EQ(toneOf(spectrum::kSpectrumColumn), 2500);  // newest
    // The oldest but for the first few, whose tone was still rising through the channel's filter.
    EXPECT_EQ(toneOf(spectrum::kSpectrumColumn + drawn - 5), 1000);
}

// The channel shown speaks on the status and squitter lines; the others' lines are kept and
// shown when the user picks their channel. The table counts each channel's bursts and
// squitters, and the text box holds every channel's bursts as a headless run prints them.
TEST(ChannelsWindow, TheTableCountsEachChannelAndTheLinesFollowTheChosenChannel) {
    TempDir dir;
    const Traffic traffic = WriteTraffic(dir.path);
    ASSERT_GT(traffic.squitters[0], 0);
    ASSERT_EQ(traffic.squitters[1], 0);

    // The headless run's bursts, in the order they came.
    struct Recorder : protocol::NullWindowPort {
        void FrameFlushed(std::string_view text) override {
            std::lock_guard guard(lock);
            newestFirst.insert(0, text);
        }
        std::mutex lock;
        std::string newestFirst;
    } recorder;
    {
        // A work folder of its own, so that the window does not start from the system table it saved.
        const fs::path workdir = dir.path / "headless";
        fs::create_directories(workdir / "configs");
        program::ReceiverProgram headless(WidebandOptions(workdir, traffic.file), stdout, stderr, nullptr, &recorder);
        ASSERT_EQ(headless.OpenInput(), "");
        bool done = false;
        headless.ReceiverStart([&] { done = true; });
        ASSERT_TRUE(RunUntil([&] { return done; }, std::chrono::seconds(120)));
        headless.ReceiverStop();
    }

    ScriptedBoxes boxes;
    program::ProgramOptions options = WidebandOptions(dir.path, traffic.file);
    options.fast = true;
    WindowProgram program(options, boxes);
    ASSERT_EQ(program.OpenInput(), "");
    DecoderWindow& window = program.Window();
    ChannelStrip* strip = window.ChannelsStrip();
    strip->Choice()->setCurrentIndex(1);  // the channel without squitters
    bool ended = false;
    program.Start([&] { ended = true; });
    ASSERT_TRUE(RunUntil([&] { return ended; }, std::chrono::seconds(120)));
    Settle();
    window.repaint();

    const std::string shown = window.Control<QPlainTextEdit>(id::kText)->toPlainText().toStdString();
    EXPECT_EQ(shown, WithoutCr(recorder.newestFirst));
    // Each burst's preamble under its channel's heading; a burst flushed in pieces (a system
    // table's packet, then the table) has every piece headed, so none stands under another heading.
    for (std::size_t c = 0; c < kChannelsHz.size(); ++c)
        EXPECT_EQ(Count(shown, "[" + ChannelName(kChannelsHz[c]) + "]\nPreamble"), traffic.bursts[c]) << c;
    const std::string wholeTable =
        "[SYSTEM TABLE]\nNumber of Packets in Table 2\nVersion";  // the whole table, a piece of its own
    EXPECT_GT(Count(shown, wholeTable), 0);
    EXPECT_EQ(Count(shown, " kHz]\n" + wholeTable), Count(shown, wholeTable));
    EXPECT_EQ(shown.rfind('[', 0), 0u);

    EXPECT_EQ(window.Control<QLabel>(id::kSquitterLine)->text(), "");
    const program::ChannelCounters& first = program.Program().Counters(0);
    ASSERT_NE(first.SquitterLine(), "");

    // The table catches up on its own timer.
    QTableWidget* table = strip->Table();
    ASSERT_EQ(table->rowCount(), 2);
    const auto cell = [&](int r, int c) { return table->item(r, c)->text().toStdString(); };
    ASSERT_TRUE(RunUntil([&] { return cell(0, 1) == std::to_string(traffic.bursts[0]); }, std::chrono::seconds(3)));
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(cell(r, 0), ChannelName(kChannelsHz[static_cast<std::size_t>(r)]));
        EXPECT_EQ(cell(r, 1), std::to_string(traffic.bursts[static_cast<std::size_t>(r)])) << r;
        EXPECT_EQ(cell(r, 2), std::to_string(traffic.squitters[static_cast<std::size_t>(r)])) << r;
    }
    const std::string station = cell(0, 3);
    EXPECT_FALSE(station.empty());
    EXPECT_NE(shown.find(station), std::string::npos) << station;  // as the decoder prints it
    EXPECT_EQ(cell(1, 3), "");

    strip->Choice()->setCurrentIndex(0);
    Settle();
    EXPECT_EQ(program.Program().ShownChannel(), 0);
    EXPECT_EQ(window.Control<QLabel>(id::kSquitterLine)->text(), QString::fromLatin1(first.SquitterLine().c_str()));
    EXPECT_EQ(window.Control<QLabel>(id::kStatus)->text(), QString::fromLatin1(first.StatusLine().c_str()));
}

}  // namespace
}  // namespace kavrik::window
