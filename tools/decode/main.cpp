// kavrik-decode: runs a recording (16-bit or float WAV, mono, 7200 samples/s) through the
// receive chain and prints each acquired burst: its preamble report and its bytes in hex.
// The bytes are printed as the modem hands them over; no CRC is checked here.
#include <sndfile.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modem/burst_mode.h"
#include "modem/receiver.h"

namespace {

using kavrik::modem::kBurstModes;

class PrintingEvents : public kavrik::modem::NullModemEvents {
public:
    explicit PrintingEvents(const long& block) : block_(block) {}

    void ReportPreamble(int mode, int channel, float offsetEstimate, int agreement) override {
        double v = static_cast<double>(offsetEstimate) * 7200.0 * 0.07957747154594767;
        if (channel == 0) v += 50.0;
        if (channel == 2) v -= 50.0;
        std::printf("%8.3f s  Preamble %s FREQ ERR %f Hz Errors %d\n", static_cast<double>(block_) * 0.025,
                    std::string(kBurstModes[static_cast<std::size_t>(mode)].text).c_str(), -v, 127 - agreement);
    }
    bool DispatchFrame(std::span<const std::uint8_t> bytes) override {
        std::printf("          %zu bytes:\n", bytes.size());
        for (std::size_t row = 0; row < bytes.size(); row += 16) {
            std::printf("          ");
            for (std::size_t i = row; i < row + 16; ++i) {
                if (i < bytes.size()) std::printf("%02x ", bytes[i]);
                else std::printf("   ");
            }
            std::printf(" ");
            for (std::size_t i = row; i < row + 16 && i < bytes.size(); ++i)
                std::printf("%c", std::isprint(bytes[i]) ? static_cast<char>(bytes[i]) : '.');
            std::printf("\n");
        }
        ++bursts_;
        return false;
    }
    int bursts() const { return bursts_; }

private:
    const long& block_;
    int bursts_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: kavrik-decode RECORDING.wav\n"
                             "Decodes HFDL bursts in a mono 7200 samples/s recording and prints them.\n");
        return argc == 2 ? 0 : 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "kavrik-decode: cannot open %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    if (info.samplerate != kavrik::modem::kSampleRate || info.channels != 1) {
        std::fprintf(stderr, "kavrik-decode: %s: need mono audio at 7200 samples/s (got %d channels at %d/s)\n", argv[1],
                     info.channels, info.samplerate);
        sf_close(file);
        return 1;
    }
    long block = 0;
    PrintingEvents events(block);
    auto receiver = std::make_unique<kavrik::modem::Receiver>(events);
    std::vector<short> pcm(kavrik::modem::kBlockSamples);
    kavrik::modem::SampleBlock samples;
    while (sf_read_short(file, pcm.data(), kavrik::modem::kBlockSamples) == kavrik::modem::kBlockSamples) {
        kavrik::modem::ConvertBlock(std::span<const std::int16_t, kavrik::modem::kBlockSamples>(pcm.data(), pcm.size()), samples);
        receiver->ProcessBlock(samples);
        ++block;
    }
    sf_close(file);
    std::printf("%d bursts in %.1f s of audio\n", events.bursts(), static_cast<double>(block) * 0.025);
    return 0;
}
