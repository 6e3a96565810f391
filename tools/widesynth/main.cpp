// kavrik-widesynth: a band of I/Q with bursts on several HFDL channels.
//
//   kavrik-widesynth --out band.cf32 --rate 2048000 --channels 8912,8927,8936 --mode 2 --bursts 2
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "channelizer/channelizer.h"
#include "modem/burst_mode.h"
#include "platform/iq/iq_format.h"
#include "platform/iq/iq_options.h"
#include "tools/widesynth/wideband.h"

namespace {

constexpr const char* kUsage =
    "usage: kavrik-widesynth --out FILE --rate SAMPLES_PER_S --channels KHZ,KHZ,... [options]\n"
    "  --format cf32|cs16|cu8|wav   sample format (default: from the file's extension)\n"
    "  --center KHZ                 the band's middle (default: the middle of the channels)\n"
    "  --mode M[,M...]              burst modes, used in turn (default 2)\n"
    "  --bursts N                   bursts on each channel (default 1)\n"
    "  --offset HZ                  frequency offset of every burst (default 0)\n"
    "  --snr DB                     each channel's SNR in 3 kHz (default: no noise)\n"
    "  --gap SECONDS                silence before each burst (default 0.5)\n"
    "  --seed N                     payloads and noise (default 1)\n";

// Exit status 2 marks a bad command line. A file that cannot be written returns 1 further down.
int Fail(const std::string& message) {
    std::fprintf(stderr, "kavrik-widesynth: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kavrik;
    std::string out, format, error;
    double rate = 0.0, offset = 0.0, gap = 0.5;
    std::optional<double> center, snr;
    std::vector<double> channels;
    std::vector<int> modes{2};
    int bursts = 1;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every option except --help takes the next argument as its value, so an option given last
        // with no value stops here.
        if (i + 1 >= argc) return Fail(option + " needs a value\n" + kUsage);
        const std::string value = argv[++i];
        // Shares `error` with ParseNumber, so the Fail messages below can quote why a number was
        // rejected. The target is written only when parsing succeeds.
        const auto number = [&](double& target) {
            const auto v = iq::ParseNumber(value, error);
            if (v) target = *v;
            return v.has_value();
        };
        double v = 0.0;
        if (option == "--out") {
            out = value;
        } else if (option == "--format") {
            format = value;
        } else if (option == "--rate") {
            if (!number(rate)) return Fail("--rate: " + error);
        } else if (option == "--center") {
            if (!number(v)) return Fail("--center: " + error);
            // --center is given in kHz and kept in Hz, the unit of WideOptions::centerHz.
            center = v * 1000.0;
        } else if (option == "--channels") {
            const auto list = iq::ParseChannelList(value, error);
            if (!list) return Fail("--channels: " + error);
            channels = *list;
        } else if (option == "--mode") {
            modes.clear();
            // The loop runs while at <= size, so the piece after the last comma is parsed too. For
            // "2,5": at 0 finds the comma at 1 and parses "2"; at 2 finds no comma, clamps to 3
            // and parses "5"; at becomes 4 and the loop ends.
            for (std::size_t at = 0; at <= value.size();) {
                const std::size_t comma = std::min(value.find(',', at), value.size());
                const auto m = iq::ParseNumber(value.substr(at, comma - at), error);
                // A mode must be a whole number from 0 to below kModeCount, because it indexes
                // kBurstModes when the plan is built.
                if (!m || *m < 0 || *m >= modem::kModeCount || *m != static_cast<int>(*m)) return Fail("--mode: 0 to 7");
                modes.push_back(static_cast<int>(*m));
                at = comma + 1;
            }
        } else if (option == "--bursts") {
            if (!number(v) || v < 1 || v > 1000) return Fail("--bursts: 1 to 1000");
            bursts = static_cast<int>(v);
        } else if (option == "--offset") {
            if (!number(offset)) return Fail("--offset: " + error);
        } else if (option == "--snr") {
            if (!number(v)) return Fail("--snr: " + error);
            snr = v;
        } else if (option == "--gap") {
            if (!number(gap) || gap < 0) return Fail("--gap: a number of seconds");
        } else if (option == "--seed") {
            // Negative seeds are rejected. A fractional seed is truncated by the cast.
            if (!number(v) || v < 0) return Fail("--seed: a whole number");
            seed = static_cast<std::uint64_t>(v);
        } else {
            return Fail("unknown option " + option + "\n" + kUsage);
        }
    }
    if (out.empty() || rate <= 0.0 || channels.empty())
        return Fail(std::string("--out, --rate and --channels are needed\n") + kUsage);
    if (format.empty()) {
        // A ".wav" suffix is checked here because the sample-format names come from
        // iq::FormatFromFileName. That name is lowered so it matches the lowercase names WriteIq
        // compares against.
        if (out.size() > 4 && out.compare(out.size() - 4, 4, ".wav") == 0) {
            format = "wav";
        } else if (const auto f = iq::FormatFromFileName(out)) {
            format = std::string(iq::FormatName(*f));
            for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            return Fail("cannot tell the format from " + out + ": give --format");
        }
    }

    widesynth::WideOptions options;
    options.rate = rate;
    options.centerHz = center ? *center : channelizer::MiddleOfChannels(channels);
    options.snrDb = snr;
    options.seed = seed;
    // This generator only makes payload bytes. Noise comes from the seed passed in options, so the
    // same seed repeats both.
    std::mt19937_64 rng(seed);
    std::vector<widesynth::WideChannel> plan;
    // Counts bursts over all channels, so modes rotate across the whole plan. With --mode 2,3, two
    // channels and two bursts each, the modes are 2, 3, 2, 3.
    int made = 0;
    for (const double hz : channels) {
        widesynth::WideChannel channel{hz, {}};
        for (int b = 0; b < bursts; ++b, ++made) {
            const int mode = modes[static_cast<std::size_t>(made) % modes.size()];
            // The payload length is the byte count of the burst's mode, filled with random bytes.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(modem::kBurstModes[static_cast<std::size_t>(mode)].bytes));
            for (auto& byte : bytes) byte = static_cast<std::uint8_t>(rng());
            if (!bytes.empty()) bytes.back() = 0;  // the code ends in state 0
            // Every burst gets the same --offset and --gap.
            channel.bursts.push_back({mode, bytes, offset, gap});
        }
        plan.push_back(std::move(channel));
    }
    widesynth::WideResult result;
    try {
        result = widesynth::RenderWideband(options, plan);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    if (!widesynth::WriteIq(out, format, rate, result.samples, error)) {
        std::fprintf(stderr, "kavrik-widesynth: %s\n", error.c_str());
        return 1;
    }
    std::printf("center %.3f kHz rate %.0f samples/s %zu samples\n", options.centerHz / 1000.0, rate, result.samples.size());
    for (std::size_t c = 0; c < plan.size(); ++c) {
        // result.bursts is indexed in the same channel order as plan.
        for (std::size_t b = 0; b < result.bursts[c].size(); ++b) {
            const auto& placed = result.bursts[c][b];
            std::printf("channel %.3f kHz burst %zu: mode %d offset %+.1f Hz start %.6f s bytes ", plan[c].assignedHz / 1000.0,
                        b + 1, placed.mode, placed.offsetHz, static_cast<double>(placed.firstSymbolSample) / 7200.0);
            for (const auto byte : placed.bytes) std::printf("%02x", byte);
            std::printf("\n");
        }
    }
    return 0;
}
