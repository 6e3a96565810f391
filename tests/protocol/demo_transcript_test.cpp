// The bundled demo recording through the receive chain and the decoder, with every display option
// on but "HEX", against its committed transcript: the text of each burst as it is flushed, with
// "\r\n" line ends written as "\n". The wall clock is pinned, so the ACARS time stamps are fixed.
// scripts/make-demo.sh makes the recording and, through this test with KAVRIK_REGENERATE_GOLDEN=1,
// the transcript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "modem/receiver.h"
#include "modem/sample_block.h"
#include "platform/audio/recording_reader.h"
#include "protocol/decoder.h"

namespace kavrik::protocol {
namespace {

const std::filesystem::path kSamples = KAVRIK_SAMPLES_DIR;

class FlushedText : public NullWindowPort {
public:
    void FrameFlushed(std::string_view text) override {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) transcript += text[i];
    }
    std::string transcript;
};

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DemoRecording, ReproducesItsTranscript) {
    std::string error;
    auto reader = platform::RecordingReader::Open((kSamples / "demo.wav").string(), 0, error);
    ASSERT_TRUE(reader) << error;
    FlushedText window;
    NullLogPort log;
    NullFeedPort feed;
    const FixedWallClock clock{{2024, 5, 5, 13, 0, 0}, {2024, 5, 5, 12, 0, 0}};
    Decoder decoder(window, log, feed, clock);
    auto& o = decoder.Options();
    o.spdu = o.pream = o.mpdu = o.lpdu = o.hfnpdu = o.bdu = o.verb = true;
    auto receiver = std::make_unique<modem::Receiver>(decoder);
    std::array<std::int16_t, modem::kBlockSamples> pcm{};
    modem::SampleBlock block;
    while (reader->NextBlock(pcm)) {
        modem::ConvertBlock(pcm, block);
        receiver->ProcessBlock(block);
    }
    const auto expected = kSamples / "demo-transcript.txt";
    if (std::getenv("KAVRIK_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(expected, std::ios::binary) << window.transcript;
        return;
    }
    EXPECT_EQ(window.transcript, Read(expected));
}

}  // namespace
}  // namespace kavrik::protocol
