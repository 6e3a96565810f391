// The I/Q readers: every format decodes the same bursts; damaged and unfit input is reported.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>

#include "platform/iq/iq_file_source.h"
#include "platform/iq/iq_format.h"
#include "platform/iq/iq_options.h"
#include "wideband_run.h"

namespace kavrik::iq {
namespace {

using testing::ChannelReceivers;
using testing::Fixture;

// Built on first use and shared by the tests that follow, so the three-channel band at 250000
// samples/s is rendered only once.
const Fixture& SharedBand() {
    static const Fixture fixture = testing::ThreeChannels(250000.0);
    return fixture;
}

// Per process: ctest runs the tests side by side.
std::string TempPath(const std::string& name) {
    // The process id in the name keeps test processes running side by side from writing to the
    // same file.
    return ::testing::TempDir() + "kavrik_iq_" + std::to_string(::getpid()) + "_" + name;
}

// Each format is written from the same samples, read back and driven through the channelizer.
// Every channel must yield exactly the frames that were sent.
TEST(IqFiles, EveryFormatDecodesEveryBurstOfEveryChannel) {
    const Fixture& band = SharedBand();
    for (const std::string format : {"cf32", "cs16", "cu8", "wav"}) {
        SCOPED_TRACE(format);
        const std::string path = TempPath("band." + format);
        std::string error;
        ASSERT_TRUE(widesynth::WriteIq(path, format, band.options.rate, band.result.samples, error)) << error;
        // Headerless files go by their extension; the WAV brings its own rate.
        auto source = OpenIqFile(path, "", format == "wav" ? 0.0 : band.options.rate, error);
        ASSERT_TRUE(source) << error;
        // A WAV opened with a rate of 0 must report the rate stored in its header, which matches
        // the band's.
        EXPECT_EQ(source->SampleRate(), band.options.rate);
        ChannelReceivers receivers(band.channels.size());
        testing::Drive(*source, band.options.centerHz, band.ChannelsHz(), receivers);
        EXPECT_EQ(source->Error(), "");
        for (std::size_t c = 0; c < band.channels.size(); ++c) EXPECT_EQ(receivers.Frames(c), band.Sent(c)) << "channel " << c;
        std::remove(path.c_str());
    }
}

// A file cut inside a sample after the first burst of the third channel: that burst and the
// other channels' are kept, the cut is reported with what was read.
TEST(IqFiles, TruncatedSampleIsReportedAndEarlierBurstsKept) {
    const Fixture& band = SharedBand();
    // bursts[2][1] is the third channel's second burst. Its start is counted in channel samples at
    // 7200 per second.
    const auto& second = band.result.bursts[2][1];
    // Converts the start to the input rate: a start at channel sample 7200 would cut at band
    // sample 250000.
    const auto cut = static_cast<std::size_t>(static_cast<double>(second.startSample) * band.options.rate / 7200.0);
    std::vector<Cf> head(band.result.samples.begin(), band.result.samples.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<std::uint8_t> bytes;
    EncodeSamples(SampleFormat::Cs16, head, bytes);
    // Three stray bytes after whole 4-byte CS16 samples leave a partial sample at the end of the
    // file.
    bytes.push_back(0x12);
    bytes.push_back(0x34);
    bytes.push_back(0x56);
    const std::string path = TempPath("cut.cs16");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    std::string error;
    auto source = OpenIqFile(path, "cs16", band.options.rate, error);
    ASSERT_TRUE(source) << error;
    ChannelReceivers receivers(band.channels.size());
    testing::Drive(*source, band.options.centerHz, band.ChannelsHz(), receivers);
    // The report names the bytes dropped and how many whole samples came before them, which is the
    // cut.
    EXPECT_EQ(source->Error(), path + " ends inside a sample: the last 3 of 4 bytes of a CS16 sample dropped after " +
                                   std::to_string(cut) + " whole samples");
    EXPECT_EQ(receivers.Frames(0), band.Sent(0));
    EXPECT_EQ(receivers.Frames(1), band.Sent(1));
    // The third channel keeps only its first burst, since its second starts where the file ends.
    EXPECT_EQ(receivers.Frames(2), std::vector<std::vector<std::uint8_t>>{band.Sent(2)[0]});
    std::remove(path.c_str());
}

TEST(IqFiles, UnfitInputIsRefusedWithItsReason) {
    const std::string mono = TempPath("mono.wav");
    SF_INFO info{};
    // A well-formed WAV with one channel, which an I/Q reader must refuse.
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(mono.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const short silence[16] = {};
    sf_write_short(file, silence, 16);
    sf_close(file);
    const std::string raw = TempPath("band.cs16");
    // Four zero bytes make one CS16 sample, with no header to give a rate.
    std::ofstream(raw, std::ios::binary).write("\0\0\0\0", 4);

    struct Case {
        std::string path, format;
        double rate;
        std::string error;
    };
    // band.iq is never created, so the name is judged before any open is tried. The missing .cf32
    // file shows the system's reason passed through.
    const Case cases[] = {
        {raw, "cs12", 250000.0, "unknown sample format \"cs12\": cu8, cs16, cf32 or wav"},
        {TempPath("band.iq"), "", 250000.0,
         "cannot tell the sample format of " + TempPath("band.iq") + " from its name: give --iq-format cu8, cs16, cf32 or wav"},
        {raw, "", 0.0, "headerless I/Q needs its sample rate (--rate)"},
        {mono, "", 0.0, mono + " has 1 channels at 48000 samples/s: I/Q recordings have two (I and Q)"},
        {TempPath("missing.cf32"), "", 1e6, "cannot open " + TempPath("missing.cf32") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so each reason is checked alone.
        std::string error;
        EXPECT_EQ(OpenIqFile(c.path, c.format, c.rate, error), nullptr) << c.path;
        EXPECT_EQ(error, c.error);
    }
    std::remove(mono.c_str());
    std::remove(raw.c_str());
}

// Whatever pieces the bytes arrive in, the samples are the same; values that are no numbers
// become zero and are counted.
TEST(IqFormat, DecodesTheSameSamplesFromAnyPiecesAndZeroesNonNumbers) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<Cf> samples(1000);
    for (auto& s : samples) s = {value(rng), value(rng)};
    for (const SampleFormat format : {SampleFormat::Cu8, SampleFormat::Cs16, SampleFormat::Cf32}) {
        SCOPED_TRACE(FormatName(format));
        std::vector<std::uint8_t> bytes;
        EncodeSamples(format, samples, bytes);
        SampleDecoder whole(format), pieces(format);
        std::vector<Cf> expected, got, part;
        whole.Decode(bytes, expected);
        ASSERT_EQ(expected.size(), samples.size());
        // The tolerance is one quantization step: 1/127.5 for 8-bit unsigned, 1/32768 for 16-bit
        // signed, and none for 32-bit float, which stores the value itself.
        const float step = format == SampleFormat::Cu8 ? 1.0f / 127.5f : format == SampleFormat::Cs16 ? 1.0f / 32768.0f : 0.0f;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ASSERT_NEAR(expected[i].re, samples[i].re, step);
            ASSERT_NEAR(expected[i].im, samples[i].im, step);
        }
        for (std::size_t at = 0; at < bytes.size();) {
            // Pieces of 1 to 11 bytes split samples across calls, so the decoder must carry a
            // partial sample over to the next call.
            const std::size_t size = std::min<std::size_t>(1 + rng() % 11, bytes.size() - at);
            pieces.Decode(std::span<const std::uint8_t>(bytes.data() + at, size), part);
            got.insert(got.end(), part.begin(), part.end());
            at += size;
        }
        EXPECT_EQ(got, expected);
        // Once every byte has arrived and only whole samples were sent, nothing is left pending.
        EXPECT_EQ(pieces.PendingBytes(), 0u);
    }
    // The extremes of the integer formats.
    std::vector<Cf> out;
    SampleDecoder cu8(SampleFormat::Cu8);
    // Decode replaces out's contents, since each check below expects only its own sample. CU8 maps
    // a byte b to (b - 127.5)/127.5, so 0 gives -1 and 255 gives 1.
    cu8.Decode(std::vector<std::uint8_t>{0, 255}, out);
    EXPECT_EQ(out, (std::vector<Cf>{{-1.0f, 1.0f}}));
    SampleDecoder cs16(SampleFormat::Cs16);
    // Little-endian 16-bit: 0x8000 is -32768, giving -1, and 0x7FFF is 32767, giving 32767/32768,
    // so +1 is never reached.
    cs16.Decode(std::vector<std::uint8_t>{0x00, 0x80, 0xFF, 0x7F}, out);
    EXPECT_EQ(out, (std::vector<Cf>{{-1.0f, 32767.0f / 32768.0f}}));
    SampleDecoder cf32(SampleFormat::Cf32);
    std::vector<std::uint8_t> bad;
    EncodeSamples(SampleFormat::Cf32, std::vector<Cf>{{std::numeric_limits<float>::quiet_NaN(), 0.5f}, {0.25f, -0.5f}}, bad);
    // The NaN zeroes the whole first sample, including its 0.5, and counts one non-finite value.
    // The second sample passes unchanged.
    cf32.Decode(bad, out);
    EXPECT_EQ(out, (std::vector<Cf>{{0.0f, 0.0f}, {0.25f, -0.5f}}));
    EXPECT_EQ(cf32.NonFiniteValues(), 1u);
}

TEST(IqOptions, ParsesGoodTextsAndNamesWhatIsWrongInBadOnes) {
    std::string error;
    // Key-value lists split on commas and then on '='. An empty value stays an empty string, and
    // an empty text gives an empty list, not an error.
    EXPECT_EQ(ParseKeyValues("driver=rtlsdr,serial=00000001", error), (KeyValues{{"driver", "rtlsdr"}, {"serial", "00000001"}}));
    EXPECT_EQ(ParseKeyValues("", error), KeyValues{});
    EXPECT_EQ(ParseKeyValues("biastee=", error), (KeyValues{{"biastee", ""}}));
    EXPECT_EQ(ParseGainElements("LNA=20,VGA=-3.5", error),
              (std::vector<std::pair<std::string, double>>{{"LNA", 20.0}, {"VGA", -3.5}}));
    // Channels are given in kHz and returned in Hz: 8927.5 becomes 8927500.
    EXPECT_EQ(ParseChannelList("8912,8927.5", error), (std::vector<double>{8912000.0, 8927500.0}));
    EXPECT_EQ(ParseNumber("-1.5", error), -1.5);

    struct Bad {
        std::string text;
        int parser;  // 0 key values, 1 gain elements, 2 channels, 3 number
        std::string error;
    };
    // Leading spaces are not trimmed, and an empty item between commas is its own error. Gain
    // elements need at least one entry. A trailing comma makes an empty channel. A channel must
    // lie between 1 and 10000000 kHz. Numbers refuse trailing letters, nan and values that
    // overflow to infinity.
    const Bad cases[] = {
        {"driver", 0, "expected KEY=VALUE, got \"driver\""},
        {"a=1,,b=2", 0, "expected KEY=VALUE, got \"\""},
        {" a=1", 0, "expected KEY=VALUE, got \" a=1\""},
        {"LNA=loud", 1, "gain element \"LNA\": not a number: \"loud\""},
        {"", 1, "gain elements: none given (NAME=DB,...)"},
        {"=3", 1, "gain elements: expected KEY=VALUE, got \"=3\""},
        {"8912,", 2, "channel \"\": not a number: \"\""},
        {"0.5", 2, "channel \"0.5\": not a frequency in kHz between 1 and 10000000"},
        {"12x", 3, "not a number: \"12x\""},
        {"nan", 3, "not a number: \"nan\""},
        {"1e999", 3, "not a number: \"1e999\""},
    };
    for (const Bad& c : cases) {
        // error is cleared so that each case's message stands alone and none carries over from the
        // good texts above.
        error.clear();
        bool parsed = true;
        // parser picks the function the text goes to; each returns an optional that stays empty on
        // failure and sets error.
        switch (c.parser) {
            case 0: parsed = ParseKeyValues(c.text, error).has_value(); break;
            case 1: parsed = ParseGainElements(c.text, error).has_value(); break;
            case 2: parsed = ParseChannelList(c.text, error).has_value(); break;
            default: parsed = ParseNumber(c.text, error).has_value(); break;
        }
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace kavrik::iq
