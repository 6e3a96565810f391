// Drives any I/Q source through the channelizer into one receiver per channel (the program's
// default, the enhanced one), and makes the wideband fixtures the tests share.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "channelizer/channelizer.h"
#include "modem/enhanced_receiver.h"
#include "platform/iq/iq_source.h"
#include "recording_events.h"
#include "tools/widesynth/wideband.h"

namespace kavrik::iq::testing {

// The fixtures' payloads are random bytes: no frame check passes, and every burst the exact
// gate takes is handed over as its first pass decoded it.
struct RandomPayloads final : modem::FrameJudge {
    bool BurstChecks(std::span<const std::uint8_t>) const override { return false; }
};

struct ChannelReceivers : channelizer::ChannelSink {
    explicit ChannelReceivers(std::size_t count) {
        for (std::size_t c = 0; c < count; ++c) {
            events.push_back(std::make_unique<modem::testing::RecordingEvents>());
            receivers.push_back(std::make_unique<modem::EnhancedReceiver>(*events.back(), judge));
        }
    }
    void OnBlock(int channel, const modem::SampleBlock& block) override {
        receivers[static_cast<std::size_t>(channel)]->ProcessBlock(block);
    }
    // Decoded frames of one channel.
    const std::vector<std::vector<std::uint8_t>>& Frames(std::size_t channel) const { return events[channel]->frames; }

    std::vector<std::unique_ptr<modem::testing::RecordingEvents>> events;
    RandomPayloads judge;
    std::vector<std::unique_ptr<modem::EnhancedReceiver>> receivers;
};

// Reads `source` to its end (or until `limit` samples, lost ones included, went in) through a
// channelizer tuned to `centerHz`.
inline void Drive(IqSource& source, double centerHz, const std::vector<double>& channelsHz, ChannelReceivers& receivers,
                  std::uint64_t limit = ~std::uint64_t{0}) {
    std::string error;
    auto channelizer = channelizer::Channelizer::Create({source.SampleRate(), centerHz, channelsHz, false}, error);
    ASSERT_TRUE(channelizer) << error;
    std::vector<Cf> buffer(8192);
    while (channelizer->SamplesIn() < limit) {
        const IqRead read = source.Read(buffer);
        if (read.lost > 0) channelizer->ProcessGap(read.lost, receivers);
        channelizer->Process(std::span<const Cf>(buffer.data(), read.count), receivers);
        if (read.ended) break;
    }
}

struct Fixture {
    widesynth::WideOptions options;
    std::vector<widesynth::WideChannel> channels;
    widesynth::WideResult result;

    std::vector<double> ChannelsHz() const {
        std::vector<double> hz;
        for (const auto& c : channels) hz.push_back(c.assignedHz);
        return hz;
    }
    // The bytes of every burst placed on channel c, in order.
    std::vector<std::vector<std::uint8_t>> Sent(std::size_t c) const {
        std::vector<std::vector<std::uint8_t>> sent;
        for (const auto& b : result.bursts[c]) sent.push_back(b.bytes);
        return sent;
    }
};

// A burst of `mode` with random bytes (the last zero, so the code ends in state 0).
inline synth::BurstRequest RandomBurst(int mode, double offsetHz, double gapSeconds, std::mt19937& rng) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(modem::kBurstModes[static_cast<std::size_t>(mode)].bytes));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    if (!bytes.empty()) bytes.back() = 0;
    return {mode, bytes, offsetHz, gapSeconds};
}

// Renders `channels` at `rate` around the middle of the channels, each at 20 dB SNR.
inline Fixture Render(double rate, std::vector<widesynth::WideChannel> channels, std::uint64_t seed) {
    Fixture f;
    f.channels = std::move(channels);
    f.options.rate = rate;
    f.options.centerHz = channelizer::MiddleOfChannels(f.ChannelsHz());
    f.options.snrDb = 20.0;
    f.options.seed = seed;
    f.result = widesynth::RenderWideband(f.options, f.channels);
    return f;
}

// Three channels: two neighbours 3 kHz apart with bursts at the channel's edge offsets (100 Hz
// off frequency), and one further up with two bursts, the second after every other burst has
// ended.
inline Fixture ThreeChannels(double rate, std::uint64_t seed = 11) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::vector<widesynth::WideChannel> channels;
    channels.push_back({8912000.0, {RandomBurst(2, 100.0, 0.3, rng)}});
    channels.push_back({8915000.0, {RandomBurst(4, -100.0, 0.5, rng)}});
    channels.push_back({8936000.0, {RandomBurst(0, 0.0, 0.2, rng), RandomBurst(6, 40.0, 1.0, rng)}});
    return Render(rate, std::move(channels), seed);
}

}  // namespace kavrik::iq::testing
