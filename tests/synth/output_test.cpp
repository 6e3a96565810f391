/*
 * Tests float-to-16-bit PCM conversion against the receiver's inverse conversion,
 * modem::ConvertSample. It also checks, by reading the file back with libsndfile, that the WAV
 * writer produces mono 16-bit PCM at 7200 Hz. When it fails to create a file, the writer raises an
 * exception.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "modem/sample_block.h"
#include "tools/synth/pcm.h"
#include "tools/synth/wav_writer.h"

namespace kavrik::synth {
namespace {

TEST(Pcm, InvertsTheReceiversSampleConversion) {
    struct Case {
        float x;
        std::int16_t s;
    };
    // At kPcmFullScale and beyond, values clamp to 32767 on the positive side and −32768 on the
    // negative side, including the out-of-range −3.0.
    const Case cases[] = {{0.0f, 0},      {1.0f / 32768, 1},   {0.5f, 16384},   {kPcmFullScale, 32767},   {1.0f, 32767},
                          {-1e-7f, -1},   {-1.0f / 32768, -2}, {-0.5f, -16385}, {-kPcmFullScale, -32768}, {-1.0f, -32768},
                          {-3.0f, -32768}};
    for (const Case& c : cases) EXPECT_EQ(ToPcm16(c.x), c.s) << c.x;

    std::mt19937_64 rng(1);
    std::uniform_real_distribution<float> uniform(-kPcmFullScale, kPcmFullScale);
    for (int i = 0; i < 100000; ++i) {
        const float x = uniform(rng);
        // Within full scale, a round trip must come back within half a step, 0.5/32768, plus a
        // tiny float margin.
        ASSERT_LE(std::abs(modem::ConvertSample(ToPcm16(x)) - x), 0.5f / 32768 + 1e-9f) << x;
    }
}

TEST(WavWriter, WritesMono16BitPcmAt7200SamplesPerSecond) {
    const std::vector<float> audio{0.0f, 0.25f, -0.25f, kPcmFullScale, -kPcmFullScale, 1e-3f};
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kavrik_synth_test_" + std::to_string(::getpid()) + ".wav");
    WriteWav16(path.string(), audio);

    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.samplerate, 7200);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(info.frames, static_cast<sf_count_t>(audio.size()));
    std::vector<std::int16_t> read(audio.size());
    EXPECT_EQ(sf_read_short(file, read.data(), static_cast<sf_count_t>(read.size())), static_cast<sf_count_t>(read.size()));
    sf_close(file);
    std::filesystem::remove(path);
    // The samples read back must equal ToPcm16 of the input, so the float overload writes through
    // the same conversion.
    EXPECT_EQ(read, ToPcm16(audio));
}

TEST(WavWriter, ReportsAFileThatCannotBeWritten) {
    const std::vector<std::int16_t> pcm(10);
    // The int16 overload must throw runtime_error when the file cannot be created.
    EXPECT_THROW(WriteWav16("/nonexistent-directory/out.wav", pcm), std::runtime_error);
}

}  // namespace
}  // namespace kavrik::synth
