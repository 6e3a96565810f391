// The channelizer: exact 7200 samples/s from every usual rate through the FFTs alone and from
// any other rate through the resampler, the USB audio's place and flatness, the neighbours,
// images and aliases kept out, and bursts decoded at high and awkward rates.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>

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

// Rates whose exact ratio to 7200 would need too large an FFT (or one of a large prime) go
// through the resampler: the channel rate is the input rate over a whole D, and the
// resampler's step is that rate over 7200 exactly.
TEST(ChannelizerPlan, AwkwardRatesAreResampledByAnExactRatio) {
    const struct {
        double rate;
        bool resampled;
    } rates[] = {{2400000, false}, {2500000, false},  {3000000, false},  {6000000, false}, {8000000, false}, {10000000, false},
                 {192000, false},  {96000, false},    {48000, false},    {12000, false},   {20250, false},   {2560000, false},
                 {1920000, false}, {64800000, false}, {129600000, true}, {1000001, true},  {2048001, true},  {2500001, true},
                 {20249, true},    {10321, true},     {500009, true},    {40400, true}};
    for (const auto& c : rates) {
        SCOPED_TRACE(c.rate);
        std::string error;
        const ChannelizerPlan plan = PlanChannelizer(c.rate, 13, error);
        ASSERT_GT(plan.fftSize, 0) << error;
        EXPECT_EQ(plan.resampleTaps > 0, c.resampled);
        EXPECT_GE(plan.fftSize - plan.step, plan.filterLength - 1);
        EXPECT_EQ(std::int64_t{plan.outputsPerStep} * plan.fftSize, std::int64_t{plan.step} * plan.channelFftSize);
        if (!c.resampled) {
            EXPECT_EQ(plan.rate * plan.channelFftSize, std::int64_t{7200} * plan.fftSize);
            continue;
        }
        ASSERT_EQ(plan.fftSize % plan.channelFftSize, 0);
        const std::int64_t decimation = plan.fftSize / plan.channelFftSize;
        EXPECT_GE(plan.channelRate, 9000.0);
        EXPECT_DOUBLE_EQ(plan.channelRate * static_cast<double>(decimation), c.rate);
        EXPECT_EQ(plan.resampleNum * decimation * 7200, plan.rate * plan.resampleDen);
        EXPECT_EQ(std::gcd(plan.resampleNum, plan.resampleDen), 1);
        EXPECT_LE(plan.resampleTaps, 32);  // the resampler costs little beside the FFTs
    }
}

TEST(ChannelizerPlan, UnfitRatesAndChannelsAreRefusedWithTheirReason) {
    const struct {
        double rate;
        std::string error;
    } rates[] = {
        {1e9, "input rate 1000000000 samples/s does not fit: its channel filter needs an FFT larger than 4194304 points"},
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

// Rates that go through the resampler keep the channel filter: a tone in the pass band comes
// out at its level and frequency, alone (whatever else is there, images of it and aliases, is
// 70 dB down together), and a tone outside it, wherever it could fold or image onto the pass
// band, comes out 70 dB down. The same holds for rates the FFTs alone bring to 7200.
TEST(Channelizer, ResampledRatesKeepThePassBandFlatAndImagesOut) {
    const double assigned = 8912000.0;
    const double carrier = assigned + kCarrierAudioHz;
    for (const double rate : {10321.0, 20249.0, 1000001.0, 768000.0}) {
        std::string error;
        const ChannelizerPlan plan = PlanChannelizer(rate, 1, error);
        ASSERT_GT(plan.fftSize, 0) << error;
        // The band's middle off the carrier, by as much as the band allows.
        const double center = carrier + std::min(37123.0, 0.8 * (rate / 2.0 - kEdgeGuardHz));
        const double channelRate = plan.resampleTaps > 0 ? plan.channelRate : 7200.0;
        std::vector<double> offsets = {-1279,
                                       -700,
                                       0,
                                       333,
                                       1279,  // the pass band
                                       1720,
                                       -1720,
                                       2600,
                                       -2600,
                                       3600,
                                       -3600,
                                       5480,
                                       -5480,
                                       6200,
                                       -6200,
                                       channelRate - 1000,
                                       -(channelRate - 1000),
                                       channelRate / 2 + 50,
                                       channelRate + 1000};
        for (const double offset : offsets) {
            if (std::abs(carrier + offset - center) > rate / 2.0 - 50.0) continue;  // outside the band
            SCOPED_TRACE(::testing::Message() << "rate " << rate << " tone at carrier " << std::showpos << offset);
            auto channelizer = Channelizer::Create({rate, center, {assigned}, false}, error);
            ASSERT_TRUE(channelizer) << error;
            const double step = (carrier + offset - center) / rate;
            std::vector<Cf> input(static_cast<std::size_t>(std::max(rate * 0.5, 30000.0)));
            for (std::size_t n = 0; n < input.size(); ++n) {
                const std::complex<double> v = std::polar(0.1, 2.0 * kPi * std::fmod(step * static_cast<double>(n), 1.0));
                input[n] = {static_cast<float>(v.real()), static_cast<float>(v.imag())};
            }
            Collect out;
            channelizer->Process(input, out);
            ASSERT_GT(out.audio.size(), 3000u);
            // Least squares for the tone at its audio frequency over the second half, and what is left.
            const double audioHz = kCarrierAudioHz + offset;
            double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0, yy = 0;
            const std::size_t from = out.audio.size() / 2;
            for (std::size_t n = from; n < out.audio.size(); ++n) {
                const double y = out.audio[n];
                const double c = std::cos(2.0 * kPi * audioHz * static_cast<double>(n) / 7200.0);
                const double s = std::sin(2.0 * kPi * audioHz * static_cast<double>(n) / 7200.0);
                cc += c * c, ss += s * s, cs += c * s, yc += y * c, ys += y * s, yy += y * y;
            }
            const double det = cc * ss - cs * cs;
            const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
            const double count = static_cast<double>(out.audio.size() - from);
            const double left = std::sqrt(std::max(0.0, yy - a * yc - b * ys) * 2.0 / count);
            if (std::abs(offset) <= 1279.0) {
                EXPECT_NEAR(20.0 * std::log10(std::hypot(a, b) / 0.1), 0.0, 0.1);
                EXPECT_LT(20.0 * std::log10(left / 0.1), -70.0);
            } else {
                EXPECT_LT(20.0 * std::log10(std::sqrt(yy * 2.0 / count) / 0.1), -70.0);
            }
        }
    }
}

// Whatever the rate, the channels give exactly 7200 samples a second of band, however long it
// runs: a second of output more for every further second of input, to within what one FFT
// step and one block hold.
TEST(Channelizer, SamplesOutKeepExactlyToTheInputsTime) {
    struct Count : ChannelSink {
        std::int64_t samples = 0;
        void OnBlock(int channel, const modem::SampleBlock&) override { samples += channel == 0 ? modem::kBlockSamples : 0; }
    };
    const struct {
        double rate;
        int seconds;
    } runs[] = {{10321, 3600}, {20249, 1800}, {1000001, 120}, {2048000, 60}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.rate);
        std::string error;
        auto channelizer = Channelizer::Create({run.rate, 8912000 + kCarrierAudioHz, {8912000}, false}, error);
        ASSERT_TRUE(channelizer) << error;
        Count count;
        const auto rate = static_cast<std::uint64_t>(run.rate);
        channelizer->ProcessGap(rate, count);  // the filters' delay, once
        const std::int64_t first = count.samples;
        for (int s = 1; s < run.seconds; ++s) channelizer->ProcessGap(rate, count);
        const ChannelizerPlan& plan = channelizer->Plan();
        const double step = std::ceil(plan.outputsPerStep * 7200.0 / plan.channelRate) + modem::kBlockSamples;
        EXPECT_NEAR(static_cast<double>(count.samples - first), 7200.0 * (run.seconds - 1), step);
    }
}

// Bursts on two neighbours 3 kHz apart at their edge offsets, decoded at rates the FFTs alone
// cannot bring to 7200 as they decode at one they can.
TEST(Channelizer, DecodesEveryChannelAtAwkwardRates) {
    for (const double rate : {20250.0, 20249.0, 1000001.0}) {
        SCOPED_TRACE(rate);
        std::mt19937 rng(static_cast<unsigned>(rate));
        std::vector<widesynth::WideChannel> channels;
        channels.push_back({8912000.0, {iq::testing::RandomBurst(2, 100.0, 0.3, rng)}});
        channels.push_back(
            {8915000.0, {iq::testing::RandomBurst(4, -100.0, 0.5, rng), iq::testing::RandomBurst(0, 0.0, 0.2, rng)}});
        const iq::testing::Fixture band = iq::testing::Render(rate, std::move(channels), static_cast<std::uint64_t>(rate));
        iq::testing::ChannelReceivers receivers(band.channels.size());
        std::string error;
        auto channelizer = Channelizer::Create({rate, band.options.centerHz, band.ChannelsHz(), false}, error);
        ASSERT_TRUE(channelizer) << error;
        channelizer->Process(band.result.samples, receivers);
        for (std::size_t c = 0; c < band.channels.size(); ++c) {
            EXPECT_EQ(receivers.Frames(c), band.Sent(c)) << "channel " << c;
            EXPECT_EQ(receivers.Frames(c).size(), c == 0 ? 1u : 2u);
        }
    }
}

}  // namespace
}  // namespace kavrik::channelizer
