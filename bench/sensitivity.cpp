// modem_sensitivity: burst success rate against SNR.
//
// For each data rate (the 1.8-second interleaver modes 0, 2, 4, 6) and each SNR, synthesizes
// bursts of random bytes with a random offset within +-30 Hz of 1440 Hz, passes them through
// the chosen channel and a fresh receiver, and counts the bursts whose bytes come out
// identical. Prints a Markdown table.
//
//   modem_sensitivity [--bursts N] [--channel awgn|good|moderate|poor|flutter]
//                     [--snr FROM:TO:STEP] [--threads N] [--seed N]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "modem/receiver.h"
#include "tools/synth/pcm.h"
#include "tools/synth/session.h"
#include "tools/synth/watterson.h"

namespace {

using namespace kavrik;

class Capture : public modem::NullModemEvents {
public:
    bool DispatchFrame(std::span<const std::uint8_t> bytes) override {
        frames.emplace_back(bytes.begin(), bytes.end());
        return false;
    }
    std::vector<std::vector<std::uint8_t>> frames;
};

bool DecodesExactly(int mode, double snrDb, const std::optional<synth::WattersonProfile>& fading, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    // Random bytes, the last one zero so that the code ends in state 0.
    const int count = modem::kBurstModes[static_cast<std::size_t>(mode & 7)].bytes;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i + 1 < count; ++i) bytes.push_back(static_cast<std::uint8_t>(rng()));
    bytes.push_back(0);
    const double offset = std::uniform_real_distribution<double>(-30.0, 30.0)(rng);
    synth::ChannelOptions channel;
    channel.snrDb = snrDb;
    channel.fading = fading;
    const auto pcm = synth::ToPcm16(synth::SynthesizeBursts({{mode, bytes, offset, 0.3}}, channel, rng()));

    Capture capture;
    auto receiver = std::make_unique<modem::Receiver>(capture);
    modem::SampleBlock block;
    for (std::size_t at = 0; at + modem::kBlockSamples <= pcm.size(); at += modem::kBlockSamples) {
        modem::ConvertBlock(std::span<const std::int16_t, modem::kBlockSamples>(pcm.data() + at, modem::kBlockSamples), block);
        receiver->ProcessBlock(block);
    }
    return capture.frames.size() == 1 && capture.frames[0] == bytes;
}

int Usage() {
    std::fprintf(stderr, "usage: modem_sensitivity [--bursts N] [--channel awgn|good|moderate|poor|flutter]\n"
                         "                         [--snr FROM:TO:STEP] [--threads N] [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int bursts = 200;
    std::string channelName = "awgn";
    double from = -4.0, to = 20.0, step = 2.0;
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (arg == "--bursts") bursts = std::atoi(value);
        else if (arg == "--channel") channelName = value;
        else if (arg == "--threads") threads = std::atoi(value);
        else if (arg == "--seed") seed = std::strtoull(value, nullptr, 10);
        else if (arg == "--snr") {
            if (std::sscanf(value, "%lf:%lf:%lf", &from, &to, &step) != 3 || step <= 0) return Usage();
        } else return Usage();
    }
    if (bursts <= 0 || threads <= 0) return Usage();
    std::optional<synth::WattersonProfile> fading;
    if (channelName != "awgn") {
        const auto preset = synth::ParseChannelPreset(channelName);
        if (!preset) return Usage();
        fading = synth::PresetProfile(*preset);
    }

    const int modes[] = {0, 2, 4, 6};
    std::vector<double> snrs;
    for (double s = from; s <= to + 1e-9; s += step) snrs.push_back(s);

    // One job per (SNR, mode, burst); workers each run their own receivers.
    const std::size_t perPoint = static_cast<std::size_t>(bursts);
    const std::size_t jobs = snrs.size() * 4 * perPoint;
    std::vector<std::atomic<int>> successes(snrs.size() * 4);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t job; (job = next.fetch_add(1)) < jobs;) {
                const std::size_t point = job / perPoint;
                const int mode = modes[point % 4];
                const double snr = snrs[point / 4];
                if (DecodesExactly(mode, snr, fading, seed * 1000003u + job)) ++successes[point];
            }
        });
    for (auto& t : pool) t.join();

    std::printf("Channel: %s, %d bursts per point, offsets within +-30 Hz, SNR in 3 kHz.\n\n", channelName.c_str(), bursts);
    std::printf("| SNR dB | 1800 bps | 1200 bps | 600 bps | 300 bps |\n|---:|---:|---:|---:|---:|\n");
    for (std::size_t s = 0; s < snrs.size(); ++s) {
        std::printf("| %g |", snrs[s]);
        for (int m = 0; m < 4; ++m)
            std::printf(" %.1f%% |", 100.0 * successes[s * 4 + static_cast<std::size_t>(m)].load() / bursts);
        std::printf("\n");
    }
    return 0;
}
