// modem_sensitivity: burst success rate against SNR, for the exact and the enhanced receiver.
//
// For each data rate (the 1.8-second interleaver modes 0, 2, 4, 6) and each SNR, synthesizes
// bursts (a downlink MPDU with LPDUs, every CRC valid, random contents) with a random offset
// within +-30 Hz of 1440 Hz, passes them through the chosen channel, and runs each through a
// fresh receiver of each kind asked for, counting the bursts whose bytes come out identical.
// Both receivers see the very same audio. Prints a Markdown table per receiver and the SNR at
// which 50% and 90% of the bursts decode (interpolated between points), and the enhanced
// receiver's acquisitions that ended with failed frame checks.
//
//   modem_sensitivity [--bursts N] [--channel awgn|good|moderate|poor|flutter]
//                     [--snr FROM:TO:STEP] [--threads N] [--seed N] [--receiver exact|enhanced|both]
//                     [--rates 1800,1200,600,300] [--without soft|gate|loop|memory|passes|channel|outer]...
//
// --without switches one of the enhanced receiver's levers off (repeatable), to measure it.
//
//   modem_sensitivity --noise-hours H --corrupted N [--threads N] [--seed N]
//
// instead runs H hours of white noise and N bursts with a corrupted byte through both receivers
// and counts what they hand over and what of it passes the frame checks.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "checked_payload.h"
#include "modem/enhanced_receiver.h"
#include "modem/exact_receiver.h"
#include "protocol/frame_judge.h"
#include "tools/synth/pcm.h"
#include "tools/synth/session.h"
#include "tools/synth/watterson.h"

namespace {

using namespace kavrik;

// Event sink that keeps a copy of every frame a receiver hands over, returning false for each.
class Capture : public modem::NullModemEvents {
public:
    bool DispatchFrame(std::span<const std::uint8_t> bytes) override {
        frames.emplace_back(bytes.begin(), bytes.end());
        return false;
    }
    std::vector<std::vector<std::uint8_t>> frames;
};

// Result of one burst: whether each receiver handed over exactly the sent bytes (left false for a
// receiver not run), and the enhanced receiver's count of acquisitions that ended in failed
// checks.
struct Outcome {
    bool exact = false;
    bool enhanced = false;
    long failedChecks = 0;
};

// main's --without switches clear these levers before any worker starts; every enhanced receiver
// built afterwards is given them, and all threads share the const judge.
modem::EnhancedLevers levers;
const protocol::LinkFrameJudge judge;

// Feeds the PCM through a fresh receiver in whole blocks. Success needs exactly one frame handed
// over, equal to the sent bytes; no frame, a second frame or any other bytes count as a failure.
// failedChecks is touched only for the enhanced receiver, so the exact receiver may pass nullptr.
template <typename R>
bool Decodes(const std::vector<std::int16_t>& pcm, const std::vector<std::uint8_t>& bytes, long* failedChecks) {
    Capture capture;
    std::unique_ptr<R> receiver;
    if constexpr (std::is_same_v<R, modem::EnhancedReceiver>)
        receiver = std::make_unique<R>(capture, judge, levers);
    else
        receiver = std::make_unique<R>(capture);
    modem::SampleBlock block;
    // Only whole blocks are processed: with 2.5 blocks of samples, two are fed and the last half
    // block is dropped.
    for (std::size_t at = 0; at + modem::kBlockSamples <= pcm.size(); at += modem::kBlockSamples) {
        modem::ConvertBlock(std::span<const std::int16_t, modem::kBlockSamples>(pcm.data() + at, modem::kBlockSamples), block);
        receiver->ProcessBlock(block);
    }
    if constexpr (std::is_same_v<R, modem::EnhancedReceiver>) *failedChecks += receiver->Counters().checkFailures;
    return capture.frames.size() == 1 && capture.frames[0] == bytes;
}

Outcome Run(int mode, double snrDb, const std::optional<synth::WattersonProfile>& fading, std::uint64_t seed, bool exact,
            bool enhanced) {
    std::mt19937_64 rng(seed);
    const auto bytes = modem::testing::CheckedPayload(mode, rng);
    const double offset = std::uniform_real_distribution<double>(-30.0, 30.0)(rng);
    synth::ChannelOptions channel;
    channel.snrDb = snrDb;
    channel.fading = fading;
    const auto pcm = synth::ToPcm16(synth::SynthesizeBursts({{mode, bytes, offset, 0.3}}, channel, rng()));
    Outcome o;
    if (exact) o.exact = Decodes<modem::ExactReceiver>(pcm, bytes, nullptr);
    if (enhanced) o.enhanced = Decodes<modem::EnhancedReceiver>(pcm, bytes, &o.failedChecks);
    return o;
}

// The SNR where the success first reaches `share`, interpolated between the points around it.
std::string Crossing(const std::vector<double>& snrs, const std::vector<double>& success, double share) {
    // Scans for the first point that reaches share; if it is the first SNR, only an upper bound is
    // known, and if none does, only a lower bound. Example: SNRs 2 and 4 with success 0.4 and 0.8
    // and share 0.5 give f = 0.1 / 0.4 = 0.25, printed as 2.5.
    for (std::size_t s = 0; s < snrs.size(); ++s) {
        if (success[s] < share) continue;
        // to_string prints six decimals; the first five characters keep the bound short, e.g.
        // "-4.000000" becomes "-4.00".
        if (s == 0) return "<= " + std::to_string(snrs[0]).substr(0, 5);
        // The divisor cannot be zero here: success[s - 1] is below share and success[s] is not.
        const double f = (share - success[s - 1]) / (success[s] - success[s - 1]);
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", snrs[s - 1] + f * (snrs[s] - snrs[s - 1]));
        return text;
    }
    return "> " + std::to_string(snrs.back()).substr(0, 5);
}

// Hours of white noise through both receivers, and bursts whose payload was corrupted before
// sending: counts what each receiver acquires and hands over, and what of that passes the
// frame checks (nothing should: no unit with a wrong payload may pass as valid).
int FalsePositives(double hours, int corrupted, int threads, std::uint64_t seed) {
    // Atomic, because every worker adds to the same totals.
    struct Count {
        std::atomic<long> acquisitions{0}, handedOver{0}, passing{0}, failedChecks{0};
    } exact, enhanced;
    // Forty blocks per second of noise. Example: 0.25 hours is 36000 blocks; chunks of 24000 make
    // (36000 + 23999) / 24000 = 2 noise jobs, the second one 12000 blocks long (see the min
    // below).
    const long blocks = static_cast<long>(hours * 3600.0 * 40.0);
    const long chunk = 40L * 600;  // ten minutes per job
    const long noiseJobs = (blocks + chunk - 1) / chunk;
    std::atomic<long> next{0};
    std::atomic<long> corruptedSentPassing{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // One atomic counter hands out all jobs: numbers below noiseJobs are noise chunks, the
            // rest corrupted bursts. Each job seeds its own generator from seed and its number, so
            // the totals do not depend on the thread count or on which thread runs a job.
            for (long job; (job = next.fetch_add(1)) < noiseJobs + corrupted;) {
                if (job < noiseJobs) {
                    std::mt19937_64 rng(seed * 7919u + static_cast<std::uint64_t>(job));
                    std::normal_distribution<float> noise(0.0f, 0.1f);
                    Capture a, b;
                    auto ra = std::make_unique<modem::ExactReceiver>(a);
                    auto rb = std::make_unique<modem::EnhancedReceiver>(b, judge, levers);
                    modem::SampleBlock block;
                    // The last chunk takes only the blocks left over.
                    const long n = std::min(chunk, blocks - job * chunk);
                    // Each block is generated once and fed to both receivers, so they see the same
                    // noise.
                    for (long i = 0; i < n; ++i) {
                        for (auto& x : block) x = noise(rng);
                        ra->ProcessBlock(block);
                        rb->ProcessBlock(block);
                    }
                    exact.handedOver += static_cast<long>(a.frames.size());
                    enhanced.handedOver += static_cast<long>(b.frames.size());
                    for (const auto& f : a.frames) exact.passing += judge.BurstChecks(f);
                    for (const auto& f : b.frames) enhanced.passing += judge.BurstChecks(f);
                    enhanced.acquisitions += rb->Counters().acquisitions;
                    enhanced.failedChecks += rb->Counters().checkFailures;
                } else {
                    // A checked payload with one byte changed, sent at 3 to 20 dB.
                    std::mt19937_64 rng(seed * 104729u + static_cast<std::uint64_t>(job));
                    // Corrupted bursts use any of the eight modes, not only the four of the sweep.
                    const int mode = static_cast<int>(rng() % 8);
                    auto bytes = modem::testing::CheckedPayload(mode, rng);
                    // The index runs from 0 to size - 2, so the last byte is never changed, and
                    // XOR with 1 to 255 always changes the chosen byte.
                    bytes[rng() % (bytes.size() - 1)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                    // Counts corrupted payloads that pass the checks even as sent, so these can be
                    // told apart from receiver output that passes.
                    corruptedSentPassing += judge.BurstChecks(bytes);
                    synth::ChannelOptions channel;
                    channel.snrDb = 3.0 + static_cast<double>(rng() % 18);
                    const auto pcm = synth::ToPcm16(synth::SynthesizeBursts({{mode, bytes, 0.0, 0.3}}, channel, rng()));
                    long failed = 0;
                    Capture a, b;
                    {
                        auto ra = std::make_unique<modem::ExactReceiver>(a);
                        auto rb = std::make_unique<modem::EnhancedReceiver>(b, judge, levers);
                        modem::SampleBlock block;
                        for (std::size_t at = 0; at + modem::kBlockSamples <= pcm.size(); at += modem::kBlockSamples) {
                            modem::ConvertBlock(
                                std::span<const std::int16_t, modem::kBlockSamples>(pcm.data() + at, modem::kBlockSamples),
                                block);
                            ra->ProcessBlock(block);
                            rb->ProcessBlock(block);
                        }
                        failed = rb->Counters().checkFailures;
                        enhanced.acquisitions += rb->Counters().acquisitions;
                    }
                    enhanced.failedChecks += failed;
                    exact.handedOver += static_cast<long>(a.frames.size());
                    enhanced.handedOver += static_cast<long>(b.frames.size());
                    for (const auto& f : a.frames) exact.passing += judge.BurstChecks(f);
                    for (const auto& f : b.frames) enhanced.passing += judge.BurstChecks(f);
                }
            }
        });
    // Every worker must finish before the totals are read.
    for (auto& t : pool) t.join();
    std::printf("%g hours of noise and %d bursts with a corrupted byte (%ld of them passing their checks as sent)\n", hours,
                corrupted, corruptedSentPassing.load());
    std::printf("| | handed over | passing the frame checks | acquisitions | acquisitions ending in failed checks |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    std::printf("| exact | %ld | %ld | | |\n", exact.handedOver.load(), exact.passing.load());
    std::printf("| enhanced | %ld | %ld | %ld | %ld |\n", enhanced.handedOver.load(), enhanced.passing.load(),
                enhanced.acquisitions.load(), enhanced.failedChecks.load());
    return 0;
}

// Exit status 2 for any usage error.
int Usage() {
    std::fprintf(stderr,
                 "usage: modem_sensitivity [--bursts N] [--channel awgn|good|moderate|poor|flutter]\n"
                 "                         [--snr FROM:TO:STEP] [--threads N] [--seed N]\n"
                 "                         [--receiver exact|enhanced|both] [--rates 1800,1200,600,300]\n"
                 "                         [--without soft|gate|loop|memory|passes|channel|outer]...\n"
                 "       modem_sensitivity --noise-hours H --corrupted N [--threads N] [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int bursts = 200;
    std::string channelName = "awgn", receivers = "both", rates = "1800,1200,600,300";
    double noiseHours = 0.0;
    int corrupted = 0;
    double from = -4.0, to = 20.0, step = 2.0;
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value; an option given last with nothing after it is a usage error.
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        // atoi yields 0 for text that is not a number, which the check after the loop rejects for
        // bursts and threads.
        if (arg == "--bursts")
            bursts = std::atoi(value);
        else if (arg == "--channel")
            channelName = value;
        else if (arg == "--threads")
            threads = std::atoi(value);
        else if (arg == "--seed")
            seed = std::strtoull(value, nullptr, 10);
        else if (arg == "--receiver")
            receivers = value;
        else if (arg == "--rates")
            rates = value;
        else if (arg == "--noise-hours")
            noiseHours = std::atof(value);
        else if (arg == "--corrupted")
            corrupted = std::atoi(value);
        else if (arg == "--without") {
            const std::string lever = value;
            if (lever == "soft")
                levers.noiseScaledSoftBits = false;
            else if (lever == "gate")
                levers.lowGate = false;
            else if (lever == "loop")
                levers.carrierLoop = false;
            else if (lever == "memory")
                levers.longMemory = false;
            else if (lever == "passes")
                levers.furtherPasses = false;
            else if (lever == "channel")
                levers.channelPass = false;
            else if (lever == "outer")
                levers.outerChannels = false;
            else
                return Usage();
        } else if (arg == "--snr") {
            // A step above zero keeps the SNR list finite.
            if (std::sscanf(value, "%lf:%lf:%lf", &from, &to, &step) != 3 || step <= 0) return Usage();
        } else
            return Usage();
    }
    if (bursts <= 0 || threads <= 0) return Usage();
    if (receivers != "exact" && receivers != "enhanced" && receivers != "both") return Usage();
    // Either noise hours or corrupted bursts switch to the false-positive run; the sweep options
    // are then ignored.
    if (noiseHours > 0.0 || corrupted > 0) return FalsePositives(noiseHours, corrupted, threads, seed);
    const bool runExact = receivers != "enhanced", runEnhanced = receivers != "exact";
    std::optional<synth::WattersonProfile> fading;
    if (channelName != "awgn") {
        const auto preset = synth::ParseChannelPreset(channelName);
        if (!preset) return Usage();
        fading = synth::PresetProfile(*preset);
    }

    const int modes[] = {0, 2, 4, 6};
    const int modeRates[] = {1800, 1200, 600, 300};
    std::vector<double> snrs;
    // The 1e-9 slack keeps the end point despite rounding in the sums; the defaults -4 to 20 in
    // steps of 2 give 13 SNRs.
    for (double s = from; s <= to + 1e-9; s += step) snrs.push_back(s);

    // One job per (SNR, mode, burst); workers each run their own receivers.
    const std::size_t perPoint = static_cast<std::size_t>(bursts);
    // Point index = SNR index * 4 + rate column, e.g. the third SNR at 600 bps is point 2 * 4 + 2
    // = 10.
    const std::size_t points = snrs.size() * 4;
    const std::size_t jobs = points * perPoint;
    std::vector<std::atomic<int>> exactOk(points), enhancedOk(points);
    std::vector<std::atomic<long>> failed(points);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t job; (job = next.fetch_add(1)) < jobs;) {
                const std::size_t point = job / perPoint;
                // Rates are chosen by a substring test on --rates; jobs of a rate left out are
                // skipped, and its column stays at 0.
                if (rates.find(std::to_string(modeRates[point % 4])) == std::string::npos) continue;
                // Each job's seed is derived from the run seed and the job number, so the same
                // --seed reproduces every burst whatever the thread count.
                const Outcome o = Run(modes[point % 4], snrs[point / 4], fading, seed * 1000003u + job, runExact, runEnhanced);
                if (o.exact) ++exactOk[point];
                if (o.enhanced) ++enhancedOk[point];
                failed[point] += o.failedChecks;
            }
        });
    for (auto& t : pool) t.join();

    std::printf("Channel: %s, %d bursts per point, offsets within +-30 Hz, SNR in 3 kHz.\n", channelName.c_str(), bursts);
    const char* rateNames[] = {"1800 bps", "1200 bps", "600 bps", "300 bps"};
    for (int which = 0; which < 2; ++which) {
        if ((which == 0 && !runExact) || (which == 1 && !runEnhanced)) continue;
        const auto& ok = which == 0 ? exactOk : enhancedOk;
        std::printf("\n%s receiver\n\n", which == 0 ? "Exact" : "Enhanced");
        std::printf("| SNR dB | 1800 bps | 1200 bps | 600 bps | 300 bps |\n|---:|---:|---:|---:|---:|\n");
        for (std::size_t s = 0; s < snrs.size(); ++s) {
            std::printf("| %g |", snrs[s]);
            // Percentages are of bursts per point, counted over the bytes-identical decodes only.
            for (std::size_t m = 0; m < 4; ++m) std::printf(" %.1f%% |", 100.0 * ok[s * 4 + m].load() / bursts);
            std::printf("\n");
        }
        std::printf("\n| | 1800 bps | 1200 bps | 600 bps | 300 bps |\n|---|---:|---:|---:|---:|\n");
        // The 50% and 90% crossings of each rate column, interpolated by Crossing over its success
        // shares.
        for (double share : {0.5, 0.9}) {
            std::printf("| %.0f%% at (dB) |", 100 * share);
            for (std::size_t m = 0; m < 4; ++m) {
                std::vector<double> success;
                for (std::size_t s = 0; s < snrs.size(); ++s)
                    success.push_back(static_cast<double>(ok[s * 4 + m].load()) / bursts);
                std::printf(" %s |", Crossing(snrs, success, share).c_str());
            }
            std::printf("\n");
        }
    }
    if (runEnhanced) {
        long total = 0;
        for (auto& f : failed) total += f.load();
        std::printf("\nEnhanced: %ld acquisitions ended with failed frame checks.\n", total);
    }
    if (runExact && runEnhanced) {
        // Lists each point where the enhanced receiver decoded fewer bursts, as
        // rate@SNR(enhanced<exact).
        std::printf("Points where the enhanced receiver decoded fewer bursts than the exact one:");
        int worse = 0;
        for (std::size_t p = 0; p < points; ++p)
            if (enhancedOk[p].load() < exactOk[p].load()) {
                std::printf(" %s@%gdB(%d<%d)", rateNames[p % 4], snrs[p / 4], enhancedOk[p].load(), exactOk[p].load());
                ++worse;
            }
        // Prints "none" when no point was worse, so the line always ends.
        std::printf("%s\n", worse == 0 ? " none" : "");
    }
    return 0;
}
