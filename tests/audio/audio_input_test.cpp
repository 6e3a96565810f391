/*
 * Tests the audio input path. It covers the block assembler that packs sample chunks into capture
 * buffers and converts floats to 16-bit PCM, and the recording reader that turns WAV files of any
 * rate and channel count into receiver blocks. It also covers capture across a stalled consumer
 * thread, and the PortAudio device's error mapping and open failure. Recordings are either read
 * from test data (skipped when absent) or synthesized from known payloads into a temporary folder.
 * A fresh ExactReceiver then decodes them, and its events are compared with the payload.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "fake_audio_device.h"
#include "modem/capture.h"
#include "modem/exact_receiver.h"
#include "platform/audio/block_assembler.h"
#include "platform/audio/portaudio_device.h"
#include "platform/audio/portaudio_library.h"
#include "platform/audio/recording_reader.h"
#include "recording_events.h"
#include "tools/synth/session.h"
#include "wav_blocks.h"

namespace kavrik::platform {
namespace {

using modem::CaptureHeader;
using modem::testing::RecordingEvents;

// Each header takes 180 samples (360 bytes), so the 720-sample ramp fills three buffers. 100 + 317
// = 417 completes buffers 0 and 1 and puts 57 into buffer 2. The last 303 complete buffer 2 with
// 123 and leave 180 with no buffer, all counted as lost.
TEST(BlockAssembler, FillsBuffersInOrderAcrossChunksAndCountsWhatFindsNoBuffer) {
    BlockAssembler assembler;
    std::vector<int> filled;
    assembler.SetCallback([&](CaptureHeader& h) {
        EXPECT_EQ(h.bytesRecorded, 360);
        // The ramp holds consecutive values, so a buffer filled in order has its last sample 179
        // above its first.
        EXPECT_EQ(h.data[0] + 179, h.data[179]);
        filled.push_back(h.index);
    });
    std::array<CaptureHeader, 3> headers{};
    for (int i = 0; i < 3; ++i) {
        headers[static_cast<std::size_t>(i)].index = i;
        assembler.AddBuffer(headers[static_cast<std::size_t>(i)]);
    }
    std::vector<std::int16_t> ramp(4 * 180);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i);
    // Odd chunk sizes: 100, 317, then the rest.
    assembler.Push(std::span(ramp).subspan(0, 100));
    assembler.Push(std::span(ramp).subspan(100, 317));
    EXPECT_EQ(filled, (std::vector<int>{0, 1}));
    assembler.Push(std::span(ramp).subspan(417));
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(assembler.SamplesLost(), 180);

    // Reset forgets a half-filled buffer and the ones waiting.
    assembler.AddBuffer(headers[0]);
    assembler.AddBuffer(headers[1]);
    assembler.Push(std::span(ramp).subspan(0, 50));
    assembler.Reset();
    assembler.Push(std::span(ramp).subspan(0, 10));
    // No buffer survives the Reset, so all 10 samples join the earlier 180 lost; the 50 dropped
    // with the half-filled buffer are not counted.
    EXPECT_EQ(assembler.SamplesLost(), 190);
}

// The cases show the scale and the saturation. ±0.5 gives ±16384; 1.0 and anything above give
// 32767; -1.0 and anything below give -32768. A value too small for one step rounds to 0, and NaN
// gives 0.
TEST(BlockAssembler, FloatToPcm16) {
    const std::pair<float, std::int16_t> cases[] = {
        {0.0f, 0},       {0.5f, 16384},   {-0.5f, -16384},
        {1.0f, 32767},   {-1.0f, -32768}, {3.0f, 32767},
        {-3.0f, -32768}, {1e-6f, 0},      {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& [x, pcm] : cases) EXPECT_EQ(FloatToPcm16(x), pcm) << x;
}

// Reads a recording as the receiver would take it: one kBlockSamples PCM block at a time, each
// converted to a SampleBlock, until NextBlock reports no more. An open failure is recorded as a
// test failure with the reader's reason and yields no blocks.
std::vector<modem::SampleBlock> ReadThrough(const std::string& path, int channel = 0) {
    std::string error;
    auto reader = RecordingReader::Open(path, channel, error);
    EXPECT_TRUE(reader) << error;
    std::vector<modem::SampleBlock> blocks;
    if (!reader) return blocks;
    std::array<std::int16_t, modem::kBlockSamples> pcm{};
    modem::SampleBlock block;
    while (reader->NextBlock(pcm)) {
        modem::ConvertBlock(pcm, block);
        blocks.push_back(block);
    }
    return blocks;
}

void Decode(const std::vector<modem::SampleBlock>& blocks, RecordingEvents& events) {
    // Uses a fresh receiver per call, so events from earlier recordings never mix in.
    auto receiver = std::make_unique<modem::ExactReceiver>(events);
    for (const auto& b : blocks) receiver->ProcessBlock(b);
}

// Writes interleaved floats as a WAV in the given sample encoding. The frame count is the sample
// count divided by the channels, so 1000 floats on 2 channels make 500 frames.
void WriteWav(const std::string& path, const std::vector<float>& interleaved, int rate, int channels, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels)));
    sf_close(f);
}

TEST(RecordingReader, SixteenBitAt7200PassesUnchanged) {
    const std::string path = modem::testing::OffAirSquitterPath();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "off-air recording not found at " << path;
    // These reference blocks come straight from the file. The reader must give the same blocks
    // when neither resampling nor channel selection is needed.
    const auto direct = modem::testing::ReadBlocks(path);
    const auto read = ReadThrough(path);
    // A last partial block, if any, is completed with silence.
    ASSERT_GE(read.size(), direct.size());
    ASSERT_LE(read.size(), direct.size() + 1);
    for (std::size_t i = 0; i < direct.size(); ++i) ASSERT_EQ(read[i], direct[i]) << i;
}

TEST(RecordingReader, OffAirRecordingAtItsOwnRateDecodesThroughTheResampler) {
    const std::string path = std::string(KAVRIK_SHARED_TESTDATA) + "/real/squitter-gs3-12600.wav";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "off-air recording not found at " << path;
    RecordingEvents events;
    events.squitterAnswer = true;
    Decode(ReadThrough(path), events);
    // The resampled recording must yield exactly one 67-byte frame whose first eight bytes and
    // bytes 64 and 65 match the known contents.
    ASSERT_EQ(events.frames.size(), 1u);
    ASSERT_EQ(events.frames[0].size(), 67u);
    const std::vector<std::uint8_t> head = {0x00, 0x83, 0xde, 0x72, 0x00, 0x00, 0x00, 0x6e};
    EXPECT_EQ(std::vector<std::uint8_t>(events.frames[0].begin(), events.frames[0].begin() + 8), head);
    EXPECT_EQ(events.frames[0][64], 0x82);
    EXPECT_EQ(events.frames[0][65], 0x51);
}

TEST(RecordingReader, OtherRatesAndAChosenChannelDecodeTheSameBursts) {
    // The fixed seed gives the same 134 bytes and the same noise on every run, for a mode-4 burst
    // at a 12 Hz offset starting at 0.5 s.
    std::mt19937 rng(4);
    std::vector<std::uint8_t> bytes(134);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    synth::ChannelOptions channel;
    channel.snrDb = 20.0;
    const auto audio = synth::SynthesizeBursts({{4, bytes, 12.0, 0.5}}, channel, 8);
    // The decoded frame is expected to be the payload followed by one zero byte.
    bytes.push_back(0);

    // The folder is named after the process id, so concurrent runs don't share it.
    const auto dir = std::filesystem::temp_directory_path() / ("kavrik-audio-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        int rate;
        int channels;
        int format;
    };
    // The cases are float samples at the receiver's own 7200 Hz, 16-bit PCM at 48000 Hz, and
    // 24-bit stereo at 12000 Hz.
    for (const Case& c : {Case{7200, 1, SF_FORMAT_FLOAT}, Case{48000, 1, SF_FORMAT_PCM_16}, Case{12000, 2, SF_FORMAT_PCM_24}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.channels << " channel(s)");
        // Linear interpolation to the file's rate, the signal on the last channel, noise on the first.
        const double step = 7200.0 / c.rate;
        std::vector<float> out;
        std::normal_distribution<float> noise(0.0f, 0.05f);
        // The loop runs only while t + 1 lies inside the audio, so audio[i + 1] is always in
        // range.
        for (double t = 0; t + 1 < static_cast<double>(audio.size()); t += step) {
            const auto i = static_cast<std::size_t>(t);
            const float x = static_cast<float>(audio[i] + (audio[i + 1] - audio[i]) * (t - static_cast<double>(i)));
            for (int ch = 0; ch + 1 < c.channels; ++ch) out.push_back(noise(rng));
            out.push_back(x);
        }
        const std::string path = (dir / ("burst-" + std::to_string(c.rate) + ".wav")).string();
        WriteWav(path, out, c.rate, c.channels, c.format);
        RecordingEvents events;
        // Reads the last channel, where the signal was written.
        Decode(ReadThrough(path, c.channels - 1), events);
        ASSERT_EQ(events.frames.size(), 1u);
        EXPECT_EQ(events.frames[0], bytes);
    }
    std::filesystem::remove_all(dir);
}

TEST(RecordingReader, UnreadableInputGivesOneLineReasons) {
    std::string error;
    // The reason names the path the caller gave.
    EXPECT_FALSE(RecordingReader::Open("/nonexistent/recording.wav", 0, error));
    EXPECT_NE(error.find("cannot read /nonexistent/recording.wav"), std::string::npos) << error;
    const std::string path = modem::testing::OffAirSquitterPath();
    if (std::filesystem::exists(path)) {
        // Channels are counted from 1 in reasons, so asking for index 1 of a mono file reports
        // channel 2.
        EXPECT_FALSE(RecordingReader::Open(path, 1, error));
        EXPECT_NE(error.find("has 1 channel(s), channel 2 asked for"), std::string::npos) << error;
    }
}

// The sound card's driver keeps delivering while the capture thread is stuck for 2 s in the
// middle of a burst: that burst's audio beyond the 1.25-s cushion is lost and counted, and the
// receiver decodes the next burst whole.
TEST(Capture, AfterAStallThatLostAudioTheNextBurstDecodes) {
    std::mt19937 rng(9);
    auto randomBytes = [&] {
        std::vector<std::uint8_t> bytes(134);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        return bytes;
    };
    const std::vector<std::uint8_t> first = randomBytes(), second = randomBytes();
    synth::ChannelOptions channel;
    channel.snrDb = 20.0;
    const auto audio = synth::SynthesizeBursts({{4, first, 10.0, 0.5}, {4, second, -15.0, 3.0}}, channel, 3);
    // Only whole blocks are kept; a trailing partial block of audio is dropped.
    std::vector<std::array<std::int16_t, modem::kBlockSamples>> blocks(audio.size() / modem::kBlockSamples);
    for (std::size_t i = 0; i < blocks.size() * modem::kBlockSamples; ++i)
        blocks[i / modem::kBlockSamples][i % modem::kBlockSamples] = FloatToPcm16(audio[i]);

    constexpr std::size_t kStallAt = 60;  // 1 s into the first burst
    constexpr std::size_t kStalled = 80;  // 2 s of audio while the thread is stuck
    modem::testing::FakeAudioDevice device;
    RecordingEvents events;
    auto receiver = std::make_unique<modem::ExactReceiver>(events);
    std::mutex lock;
    std::condition_variable released;
    bool stuck = false, release = false;
    std::size_t taken = 0;
    // The consumer decodes each block on the capture thread. On the 60th block it announces it is
    // stuck and blocks until `release` is set, while the device keeps getting audio that nobody
    // takes.
    modem::Capture capture(
        device,
        [&](const modem::SampleBlock& b) {
            receiver->ProcessBlock(b);
            std::unique_lock guard(lock);
            if (++taken != kStallAt) return;
            stuck = true;
            released.notify_all();
            released.wait(guard, [&] { return release; });
        },
        nullptr);
    ASSERT_TRUE(capture.CaptureStart());
    // Polls for up to about 10 s until the device has a buffer pending, so each in-order delivery
    // finds room.
    auto waitForBuffer = [&] {
        for (int i = 0; i < 10000 && device.Pending() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::size_t next = 0;
    for (; next < kStallAt; ++next) {
        waitForBuffer();
        ASSERT_TRUE(device.Deliver(blocks[next]));
    }
    {
        std::unique_lock guard(lock);
        // Waits up to 10 s for the 60th block to reach the consumer, so the next deliveries all
        // fall inside the stuck period.
        ASSERT_TRUE(released.wait_for(guard, std::chrono::seconds(10), [&] { return stuck; }));
    }
    int delivered = static_cast<int>(kStallAt);
    // No waiting here: Deliver fails once the device has no buffer, and only accepted blocks count
    // toward `delivered`.
    for (std::size_t end = next + kStalled; next < end; ++next) delivered += device.Deliver(blocks[next]) ? 1 : 0;
    {
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    // After the release, the remaining blocks go in one at a time, each once a buffer is pending,
    // so none of them is lost.
    for (; next < blocks.size(); ++next, ++delivered) {
        waitForBuffer();
        ASSERT_TRUE(device.Deliver(blocks[next]));
    }
    // Stops only after the consumer has processed every accepted block, or after about 10 s.
    for (int i = 0; i < 10000 && capture.BlocksProcessed() < delivered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    capture.CaptureStop();

    EXPECT_EQ(capture.BlocksProcessed(), delivered);
    // Of the 80 stall deliveries, all but the kBuffersWithDevice buffers the device held are lost.
    EXPECT_EQ(capture.BlocksLost(), static_cast<std::int64_t>(kStalled) - modem::kBuffersWithDevice);
    ASSERT_FALSE(events.frames.empty());
    // The last frame must be the second burst's payload plus the trailing zero byte.
    std::vector<std::uint8_t> expected = second;
    expected.push_back(0);
    EXPECT_EQ(events.frames.back(), expected);
}

TEST(PortAudioDevice, ErrorsMapOntoTheOpenFailuresUsersKnow) {
    using modem::OpenError;
    std::string unavailable;
    const PortAudioLibrary* pa = OpenPortAudioLibrary(unavailable);
    ASSERT_NE(pa, nullptr) << unavailable;
    // Known causes map to a fixed word after the prefix; invalid channel count and invalid sample
    // rate share BADFORMAT. A code without one, here paTimedOut, gets the library's own text after
    // a colon. paNoError gives an empty message and an ok() result.
    const std::pair<int, std::string> cases[] = {
        {paNoError, ""},
        {paInvalidDevice, "Unable to Open Soundcard Input BADDEVICEID"},
        {paDeviceUnavailable, "Unable to Open Soundcard Input ALLOCATED"},
        {paNoDevice, "Unable to Open Soundcard Input NODRIVER"},
        {paInsufficientMemory, "Unable to Open Soundcard Input NOMEM"},
        {paBadIODeviceCombination, "Unable to Open Soundcard Input INVALID PARAM"},
        {paInvalidChannelCount, "Unable to Open Soundcard Input BADFORMAT"},
        {paInvalidSampleRate, "Unable to Open Soundcard Input BADFORMAT"},
        {paTimedOut, std::string("Unable to Open Soundcard Input: ") + pa->Pa_GetErrorText(paTimedOut)},
    };
    for (const auto& [error, message] : cases) EXPECT_EQ(modem::OpenFailureMessage(MapPortAudioError(error)), message) << error;
    EXPECT_TRUE(MapPortAudioError(paNoError).ok());
}

TEST(PortAudioDevice, WithoutASoundCardCaptureRunsOnAndSaysWhy) {
    // A device name that no machine has makes the open fail. CaptureStart then returns false and
    // reports the reason once through the warning callback. CaptureStop is still called after the
    // failed start.
    PortAudioDevice device("no such device on this machine");
    std::vector<std::string> warnings;
    modem::Capture capture(
        device, [](const modem::SampleBlock&) {}, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_FALSE(capture.CaptureStart());
    ASSERT_EQ(warnings.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks for a prefix.
    EXPECT_EQ(warnings[0].rfind("Unable to Open Soundcard Input", 0), 0u) << warnings[0];
    capture.CaptureStop();
}

}  // namespace
}  // namespace kavrik::platform
