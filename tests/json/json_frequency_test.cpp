// The JSON lines' freq_skew is the text's FREQ ERR on each of the three front-end channels:
// bursts sent 50 Hz below, at and 50 Hz above 1440 Hz are acquired on channels 0, 1 and 2, whose
// centres lie 50 Hz apart.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checked_payload.h"
#include "modem/exact_receiver.h"
#include "protocol/decoder.h"
#include "protocol/json_format.h"
#include "tools/synth/pcm.h"
#include "tools/synth/session.h"

namespace kavrik::protocol {
namespace {

using Json = nlohmann::json;

// The decoder's events, with each burst's preamble text and JSON lines kept as it ends.
class Bursts : public modem::ModemEvents {
public:
    explicit Bursts(Decoder& decoder) : decoder_(decoder) {}
    bool DispatchFrame(std::span<const std::uint8_t> bytes) override {
        const bool squitter = decoder_.DispatchFrame(bytes);
        channels.push_back(decoder_.Records().preamble.channel);
        texts.push_back(decoder_.PreambleReport());
        JsonBurstContext context;
        context.appVersion = "test";
        lines.push_back(FormatJsonLines(decoder_.Records(), context));
        return squitter;
    }
    void ReportPreamble(const modem::PreambleReport& report) override { decoder_.ReportPreamble(report); }
    void SetBurstSlot(int slot) override { decoder_.SetBurstSlot(slot); }
    void ShowListening() override {}
    void PostSpectrumUpdate(const modem::SampleBlock&) override {}

    std::vector<int> channels;
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> lines;

private:
    Decoder& decoder_;
};

double TextFrequencyError(const std::string& report) {
    const std::string key = "FREQ ERR ";
    const std::size_t at = report.find(key);
    return at == std::string::npos ? 1e9 : std::stod(report.substr(at + key.size()));
}

TEST(JsonFrequency, FreqSkewIsTheTextsFrequencyErrorOnEveryChannel) {
    const struct {
        double offsetHz;
        int channel;
    } cases[] = {{-50.3, 0}, {0.4, 1}, {49.6, 2}};
    std::mt19937_64 rng(17);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offsetHz << " Hz");
        const int mode = 2;
        const auto bytes = modem::testing::CheckedPayload(mode, rng);
        synth::ChannelOptions channel;
        channel.snrDb = 30.0;
        const auto pcm = synth::ToPcm16(synth::SynthesizeBursts({{mode, bytes, c.offsetHz, 0.3}}, channel, rng()));
        NullWindowPort window;
        NullLogPort log;
        NullFeedPort feed;
        Decoder decoder(window, log, feed);
        Bursts bursts(decoder);
        auto receiver = std::make_unique<modem::ExactReceiver>(bursts);
        modem::SampleBlock block;
        for (std::size_t at = 0; at + modem::kBlockSamples <= pcm.size(); at += modem::kBlockSamples) {
            modem::ConvertBlock(std::span<const std::int16_t, modem::kBlockSamples>(pcm.data() + at, modem::kBlockSamples),
                                block);
            receiver->ProcessBlock(block);
        }
        ASSERT_EQ(bursts.texts.size(), 1u);
        EXPECT_EQ(bursts.channels[0], c.channel);
        const double text = TextFrequencyError(bursts.texts[0]);
        EXPECT_NEAR(text, c.offsetHz, 1.0) << bursts.texts[0];
        ASSERT_FALSE(bursts.lines[0].empty());
        for (const std::string& line : bursts.lines[0]) {
            // Both rounded to the microhertz, the text by printf and the JSON by its own rounding.
            EXPECT_NEAR(Json::parse(line)["hfdl"]["freq_skew"].get<double>(), text, 1.5e-6) << bursts.texts[0];
        }
    }
}

}  // namespace
}  // namespace kavrik::protocol
