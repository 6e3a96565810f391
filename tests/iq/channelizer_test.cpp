// The channelizer: exact 7200 samples/s from every usual rate, the USB audio's place and
// flatness, the neighbours kept out, and bursts decoded at high rates.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "channelizer/channelizer.h"
#include "wideband_run.h"

namespace kavrik::channelizer {
namespace {

constexpr double kPi = 3.14159265358979323846;
const double kRates[] = {250000, 768000, 912000, 1000000, 2000000, 2048000};

TEST(ChannelizerPlan, EveryUsualRateGivesExactly7200) {
    for (const double rate : kRates) {
        SCOPED_TRACE(rate);
        std::string error;
        const ChannelizerPlan plan = PlanChannelizer(rate, 13, error);
        ASSERT_GT(plan.fftSize, 0) << error;
        EXPECT_EQ(plan.rate * plan.channelFftSize, std::int64_t{7200} * plan.fftSize);
        EXPECT_EQ(std::int64_t{plan.outputsPerStep} * plan.fftSize, std::int64_t{plan.step} * plan.channelFftSize);
        EXPECT_GE(plan.fftSize - plan.step, plan.filterLength - 1);  // overlap-save stays linear
    }
}

TEST(ChannelizerPlan, UnfitRatesAndChannelsAreRefusedWithTheirReason) {
    const struct {
        double rate;
        std::string error;
    } rates[] = {
        {2048001,
         "input rate 2048001 samples/s does not fit: its ratio to 7200 (682667/2400) needs an FFT larger than "
         "1048576 points; use a rate that is a multiple of 400"},
        {8000, "input rate 8000 samples/s does not fit: it covers no channel (at least 10320 samples/s)"},
        {250000.5, "input rate 250000.5 samples/s does not fit: it must be a whole number of samples per second"},
    };
    for (const auto& c : rates) {
        std::string error;
        EXPECT_EQ(PlanChannelizer(c.rate, 1, error).fftSize, 0);
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // 250 kS/s around 8.9 MHz reach 125 kHz less the guard either way.
    EXPECT_TRUE(Channelizer::Create({250000, 8900000, {8900000 - 119840 - 1440}, false}, error)) << error;
    EXPECT_FALSE(Channelizer::Create({250000, 8900000, {8912000, 8900000 - 119841 - 1440}, false}, error));
    EXPECT_EQ(error,
              "channel 8778.719 kHz lies outside the band: 250000 samples/s around 8900 kHz reach 8778.72 kHz .. 9018.4 kHz "
              "(assigned frequencies)");
}

struct Collect : ChannelSink {
    std::vector<float> audio;
    void OnBlock(int channel, const modem::SampleBlock& block) override {
        if (channel == 0) audio.insert(audio.end(), block.begin(), block.end());
    }
};

// Amplitude of the audio's component at `hz`, over its second half.
double Amplitude(const std::vector<float>& audio, double hz) {
    std::complex<double> sum;
    const std::size_t from = audio.size() / 2;
    for (std::size_t n = from; n < audio.size(); ++n)
        sum += static_cast<double>(audio[n]) * std::polar(1.0, -2.0 * kPi * hz * static_cast<double>(n) / 7200.0);
    return 2.0 * std::abs(sum) / static_cast<double>(audio.size() - from);
}

// A tone `audioHz` above the assigned frequency comes out at audioHz in the audio at its own
// level inside the pass band; outside it, where a neighbour's bursts lie, it is 60 dB down
// wherever it could land (the lower side folds onto the mirror frequency).
TEST(Channelizer, TonesLandWhereTheUsbReceiverPutsThemAtEveryRate) {
    const double assigned = 8912000.0;
    const struct {
        double audioHz;
        bool passes;
    } tones[] = {{161, true},   {300, true},    {1440, true}, {2719, true},
                 {-300, false}, {-1000, false}, {3300, false}};  // 161 and 2719: a burst 100 Hz off reaches them
    for (const double rate : kRates) {
        // The band's middle is off the channel by an odd amount, so no carrier sits on a bin.
        const double center = assigned + 37123.0;
        std::string error;
        for (const auto& tone : tones) {
            SCOPED_TRACE(::testing::Message() << "rate " << rate << " tone " << tone.audioHz);
            auto channelizer = Channelizer::Create({rate, center, {assigned}, false}, error);
            ASSERT_TRUE(channelizer) << error;
            const double step = (assigned + tone.audioHz - center) / rate;
            std::vector<Cf> input(static_cast<std::size_t>(rate * 0.4));
            for (std::size_t n = 0; n < input.size(); ++n) {
                const std::complex<double> v = std::polar(0.1, 2.0 * kPi * std::fmod(step * static_cast<double>(n), 1.0));
                input[n] = {static_cast<float>(v.real()), static_cast<float>(v.imag())};
            }
            Collect out;
            channelizer->Process(input, out);
            ASSERT_GT(out.audio.size(), 1000u);
            const double level = Amplitude(out.audio, std::abs(tone.audioHz));
            if (tone.passes) {
                EXPECT_NEAR(20.0 * std::log10(level / 0.1), 0.0, 0.1);
            } else {
                EXPECT_LT(20.0 * std::log10(level / 0.1), -60.0);
            }
        }
    }
}

// Bursts on two neighbours 3 kHz apart at their edge offsets and on a third channel, decoded
// from the band at high rates.
TEST(Channelizer, DecodesEveryChannelAtHighRates) {
    for (const double rate : {768000.0, 2048000.0}) {
        SCOPED_TRACE(rate);
        const iq::testing::Fixture band = iq::testing::ThreeChannels(rate, static_cast<std::uint64_t>(rate) % 1000 + 3);
        iq::testing::ChannelReceivers receivers(band.channels.size());
        std::string error;
        auto channelizer = Channelizer::Create({rate, band.options.centerHz, band.ChannelsHz(), false}, error);
        ASSERT_TRUE(channelizer) << error;
        channelizer->Process(band.result.samples, receivers);
        for (std::size_t c = 0; c < band.channels.size(); ++c) EXPECT_EQ(receivers.Frames(c), band.Sent(c)) << "channel " << c;
    }
}

}  // namespace
}  // namespace kavrik::channelizer
