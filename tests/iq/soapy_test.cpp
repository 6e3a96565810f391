// The SDR source end to end through our own SoapySDR device (tests/iq/soapy_test_device.cpp),
// loaded alone: the system's modules are hidden.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "platform/iq/iq_format.h"
#include "platform/iq/soapy_source.h"
#include "wideband_run.h"

namespace kavrik::iq {
namespace {

using testing::ChannelReceivers;
using testing::Fixture;

// Must run before SoapySDR first looks for modules.
void UseTestModuleOnly() {
    setenv("SOAPY_SDR_PLUGIN_PATH", KAVRIK_SOAPY_MODULES, 1);
    setenv("SOAPY_SDR_ROOT", KAVRIK_SOAPY_ROOT, 1);
}

struct Band {
    Fixture fixture = testing::ThreeChannels(250000.0);  // the same I/Q as the files' tests
    std::string path = ::testing::TempDir() + "kavrik_soapy_band_" + std::to_string(::getpid()) + ".cf32";  // per process
    Band() {
        std::string error;
        if (!widesynth::WriteIq(path, "cf32", fixture.options.rate, fixture.result.samples, error)) ADD_FAILURE() << error;
    }
    ~Band() { std::remove(path.c_str()); }
    SoapyOptions Options(const std::string& extra) const {
        SoapyOptions o;
        o.device = "driver=kavriktest,rate=250000,pace=fast,file=" + path + (extra.empty() ? "" : "," + extra);
        o.sampleRate = fixture.options.rate;
        o.centerHz = fixture.options.centerHz;
        o.silenceSeconds = 0.3;
        o.reopenDelaySeconds = 0.05;
        return o;
    }
    // Sample index (at the band's rate) of the 7200-Hz sample `at`.
    std::size_t At(std::size_t at) const {
        return static_cast<std::size_t>(static_cast<double>(at) * fixture.options.rate / 7200.0);
    }
};

const Band& SharedBand() {
    UseTestModuleOnly();
    static const Band band;
    return band;
}

TEST(SoapySource, ListsTheTestDevice) {
    UseTestModuleOnly();
    std::string error;
    const auto devices = ListSoapyDevices(error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0], "driver=kavriktest, label=kavrik test device");
}

// Short reads and a timeout change nothing: every channel's bursts decode as from the file.
TEST(SoapySource, DecodesEveryChannelThroughShortReadsAndATimeout) {
    const Band& band = SharedBand();
    std::vector<std::string> lines;
    std::string error;
    SoapyOptions options = band.Options("short=1,timeout_at=" + std::to_string(band.At(3000)));
    options.gainElements = {{"LNA", 20.0}};
    options.antenna = "RX";
    options.settings = {{"biastee", "true"}};
    options.freqCorrectionPpm = 1.5;
    auto source = SoapySource::Open(
        options, [&](const std::string& line) { lines.push_back(line); }, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->SampleRate(), 250000.0);
    ChannelReceivers receivers(band.fixture.channels.size());
    testing::Drive(*source, band.fixture.options.centerHz, band.fixture.ChannelsHz(), receivers,
                   band.fixture.result.samples.size());
    for (std::size_t c = 0; c < band.fixture.channels.size(); ++c)
        EXPECT_EQ(receivers.Frames(c), band.fixture.Sent(c)) << "channel " << c;
    EXPECT_EQ(lines, std::vector<std::string>{});
}

// An overflow between bursts loses samples (stood in by silence, so later bursts keep their
// time); a stream error after the first burst of channel 3 closes the device, which is opened
// again, fails again and is given up: a line each, and what was decoded before is kept.
TEST(SoapySource, OverflowThenStreamErrorAreReportedAndEarlierBurstsKept) {
    const Band& band = SharedBand();
    const auto& bursts = band.fixture.result.bursts;
    const std::size_t gapStart = band.At(bursts[2][0].startSample + bursts[2][0].sampleCount) + 100;
    const std::size_t errorAt = band.At(bursts[2][1].startSample) + 10;
    std::vector<std::string> lines;
    std::string error;
    SoapyOptions options =
        band.Options("overflow_at=" + std::to_string(gapStart) + ",overflow_skip=5000,error_at=" + std::to_string(errorAt));
    options.maxReopens = 1;
    auto source = SoapySource::Open(
        options, [&](const std::string& line) { lines.push_back(line); }, error);
    ASSERT_TRUE(source) << error;
    ChannelReceivers receivers(band.fixture.channels.size());
    // The device opened again plays from the start: only the first pass counts here.
    testing::Drive(*source, band.fixture.options.centerHz, band.fixture.ChannelsHz(), receivers, errorAt + 1);
    EXPECT_EQ(source->LostSamples(), 5000u);
    EXPECT_EQ(receivers.Frames(0), band.fixture.Sent(0));
    EXPECT_EQ(receivers.Frames(1), band.fixture.Sent(1));
    EXPECT_EQ(receivers.Frames(2), std::vector<std::vector<std::uint8_t>>{band.fixture.Sent(2)[0]});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], options.device + ": overflow, 5000 samples lost (1 overflows, 5000 samples lost in all)");
    EXPECT_EQ(lines[1], options.device + ": stream error (STREAM_ERROR); closing it and opening it again");
}

// A device whose stream fails keeps being opened again, a line each time, until it is stopped
// or has failed too often in a row.
TEST(SoapySource, ReopensAFailingDeviceUntilGivenUp) {
    const Band& band = SharedBand();
    std::vector<std::string> lines;
    std::string error;
    SoapyOptions options = band.Options("error_at=0");
    options.maxReopens = 2;
    auto source = SoapySource::Open(
        options, [&](const std::string& line) { lines.push_back(line); }, error);
    ASSERT_TRUE(source) << error;
    std::vector<Cf> buffer(1024);
    const IqRead read = source->Read(buffer);
    EXPECT_TRUE(read.ended);
    EXPECT_EQ(read.count, 0u);
    const std::string failed = options.device + ": stream error (STREAM_ERROR); closing it and opening it again";
    const std::string again = options.device + ": opened again";
    const std::string gaveUp = options.device + ": given up after 2 attempts to open it again";
    EXPECT_EQ(lines, (std::vector<std::string>{failed, again, failed, again, failed, gaveUp}));
    EXPECT_EQ(source->Error(), gaveUp);

    // A device that stops answering is closed and opened again too.
    lines.clear();
    SoapyOptions silent = band.Options("");
    silent.device = "driver=kavriktest,rate=250000,pace=fast";  // no file: it never answers
    silent.maxReopens = 1;
    source = SoapySource::Open(
        silent, [&](const std::string& line) { lines.push_back(line); }, error);
    ASSERT_TRUE(source) << error;
    EXPECT_TRUE(source->Read(buffer).ended);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], silent.device + ": no samples for more than 0.3 s; closing it and opening it again");
    EXPECT_EQ(lines[1], silent.device + ": opened again");
}

TEST(SoapySource, RefusesWhatTheDeviceCannotDo) {
    const Band& band = SharedBand();
    const std::string device = band.Options("").device;
    struct Case {
        std::string extra;
        void (*set)(SoapyOptions&);
        std::string error;
    };
    const Case cases[] = {
        {"agc=0", [](SoapyOptions&) {}, device + ",agc=0 has no automatic gain: give --gain DB or --gain-elements NAME=DB,..."},
        {"",
         [](SoapyOptions& o) {
             o.gainElements = {{"MIX", 3}};
         },
         device + " has no gain element \"MIX\" (it has: LNA, VGA)"},
        {"", [](SoapyOptions& o) { o.antenna = "HF"; }, device + " has no antenna \"HF\" (it has: RX, TX/RX)"},
        {"",
         [](SoapyOptions& o) {
             o.settings = {{"rfnotch", "1"}};
         },
         device + " has no setting \"rfnotch\" (it has: biastee)"},
        {"", [](SoapyOptions& o) { o.sampleRate = 2048000; }, device + ": kavriktest: rate 2048000.000000 not offered"},
    };
    for (const Case& c : cases) {
        SoapyOptions options = band.Options(c.extra);
        c.set(options);
        std::string error;
        EXPECT_EQ(SoapySource::Open(options, {}, error), nullptr) << c.error;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    SoapyOptions none;
    none.device = "driver=nosuchradio";
    EXPECT_EQ(SoapySource::Open(none, {}, error), nullptr);
    EXPECT_EQ(error.rfind("cannot open SDR device \"driver=nosuchradio\": ", 0), 0u) << error;

    // A device that comes back at a rate the channelizer cannot use: the rate read back counts.
    auto source = SoapySource::Open(band.Options("readback=8000"), {}, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->SampleRate(), 8000.0);
    EXPECT_FALSE(channelizer::Channelizer::Create({source->SampleRate(), 8.9e6, {8.9e6}, false}, error));
    EXPECT_EQ(error.rfind("input rate 8000 samples/s does not fit", 0), 0u) << error;
}

}  // namespace
}  // namespace kavrik::iq
