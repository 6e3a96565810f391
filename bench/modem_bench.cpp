// Throughput of the receive chain, one core: ProcessBlock while searching (noise) and while
// decoding a burst, the end-of-burst Viterbi decoding and the enhanced receiver's channel pass.
// Each benchmark reports its real-time factor (25 ms of audio per block).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "modem/channel_pass.h"
#include "modem/enhanced_receiver.h"
#include "modem/equaliser.h"
#include "modem/exact_receiver.h"
#include "modem/simd_path.h"
#include "modem/viterbi.h"
#include "protocol/frame_judge.h"
#include "wav_blocks.h"

namespace {

using namespace kavrik::modem;

std::vector<SampleBlock> NoiseBlocks(int count) {
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<SampleBlock> blocks(static_cast<std::size_t>(count));
    for (auto& b : blocks)
        for (auto& x : b) x = noise(rng);
    return blocks;
}

void ReportRealTime(benchmark::State& state, std::int64_t blocks) {
    state.SetItemsProcessed(blocks);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(blocks) * 0.025, benchmark::Counter::kIsRate);
}

const kavrik::protocol::LinkFrameJudge judge;

template <typename R>
std::unique_ptr<R> MakeReceiverOf(ModemEvents& events) {
    if constexpr (std::is_same_v<R, EnhancedReceiver>)
        return std::make_unique<R>(events, judge);
    else
        return std::make_unique<R>(events);
}

template <typename R>
void BM_ProcessBlockSearching(benchmark::State& state) {
    const auto blocks = NoiseBlocks(400);
    NullModemEvents events;
    auto receiver = MakeReceiverOf<R>(events);
    std::size_t i = 0;
    for (auto _ : state) {
        receiver->ProcessBlock(blocks[i]);
        i = (i + 1) % blocks.size();
    }
    ReportRealTime(state, state.iterations());
}
BENCHMARK(BM_ProcessBlockSearching<ExactReceiver>)->Name("BM_ProcessBlockSearching");
BENCHMARK(BM_ProcessBlockSearching<EnhancedReceiver>)->Name("BM_ProcessBlockSearching/enhanced");

// Times only the blocks processed while a burst is being decoded (the end-of-burst block,
// which runs the Viterbi decoder, is excluded: see BM_FinishBurstViterbi).
template <typename R>
void BM_ProcessBlockDecoding(benchmark::State& state) {
    const auto blocks = testing::ReadBlocks(testing::OffAirSquitterPath());
    if (blocks.empty()) {
        state.SkipWithError("off-air recording not found");
        return;
    }
    NullModemEvents events;
    std::int64_t timed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto receiver = MakeReceiverOf<R>(events);
        std::size_t i = 0;
        while (i < blocks.size() && receiver->State().receiverState != Decoding) receiver->ProcessBlock(blocks[i++]);
        const int frames = kBurstModes[static_cast<std::size_t>(receiver->State().burstMode)].frames;
        state.ResumeTiming();
        for (int f = 0; f < frames - 1 && i < blocks.size(); ++f, ++timed) receiver->ProcessBlock(blocks[i++]);
    }
    ReportRealTime(state, timed);
}
BENCHMARK(BM_ProcessBlockDecoding<ExactReceiver>)->Name("BM_ProcessBlockDecoding")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessBlockDecoding<EnhancedReceiver>)->Name("BM_ProcessBlockDecoding/enhanced")->Unit(benchmark::kMillisecond);

// The off-air recording through the enhanced receiver, end of burst and frame checks included
// (the squitter checks on the first pass).
void BM_EnhancedWholeBurst(benchmark::State& state) {
    auto blocks = testing::ReadBlocks(testing::OffAirSquitterPath());
    if (blocks.empty()) {
        state.SkipWithError("off-air recording not found");
        return;
    }
    NullModemEvents events;
    std::int64_t timed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto receiver = MakeReceiverOf<EnhancedReceiver>(events);
        state.ResumeTiming();
        for (const auto& b : blocks) receiver->ProcessBlock(b);
        timed += static_cast<std::int64_t>(blocks.size());
    }
    ReportRealTime(state, timed);
}
BENCHMARK(BM_EnhancedWholeBurst)->Unit(benchmark::kMillisecond);

void BM_FinishBurstViterbi(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    std::mt19937 rng(5);
    std::normal_distribution<float> soft(0.5f, 1.0f);
    std::vector<float> values(static_cast<std::size_t>(2 * steps));
    for (auto& v : values) v = soft(rng);
    auto viterbi = std::make_unique<ViterbiDecoder>();
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(steps));
    for (auto _ : state) {
        ViterbiReset(*viterbi);
        for (int t = 0; t < steps; ++t)
            ViterbiStep(*viterbi, values[static_cast<std::size_t>(2 * t)], values[static_cast<std::size_t>(2 * t + 1)]);
        ViterbiTraceback(*viterbi, bits);
        benchmark::DoNotOptimize(bits.data());
    }
}
BENCHMARK(BM_FinishBurstViterbi)->Arg(540)->Arg(7560)->Unit(benchmark::kMicrosecond);

// One channel pass over the longest burst (4.3 s, 168 frames) of random 4-PSK symbols through
// a two-path channel: what each such pass adds to a burst whose checks failed.
// A pass over a new burst (range 1 = 0), or one over the symbols of the pass before, which
// starts from what that one prepared (range 1 = 1).
void BM_ChannelPass(benchmark::State& state) {
    const int halfWidth = static_cast<int>(state.range(0));
    const bool prepared = state.range(1) != 0;
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<Cf> symbols(static_cast<std::size_t>(kMaxBurstSymbols));
    for (auto& x : symbols) {
        const unsigned k = rng() % 4;
        x = k == 0 ? Cf{0.1f, 0.0f} : k == 1 ? Cf{0.0f, 0.1f} : k == 2 ? Cf{-0.1f, 0.0f} : Cf{0.0f, -0.1f};
    }
    std::vector<Cf> samples(static_cast<std::size_t>(2 * kMaxBurstSymbols));
    for (std::size_t n = 0; n < samples.size(); ++n) {
        Cf x{noise(rng), noise(rng)};
        if (n % 2 == 0) x += symbols[n / 2];
        if (n >= 4 && n % 2 == 0) x += Cf{0.3f, 0.2f} * symbols[n / 2 - 2];
        samples[n] = x;
    }
    auto work = std::make_unique<ChannelPassWork>();
    std::vector<Cf> output(symbols.size());
    std::vector<float> variance(symbols.size());
    for (auto _ : state) {
        if (!prepared) ChannelPassNewBurst(*work);
        benchmark::DoNotOptimize(RunChannelPass(*work, samples.data(), static_cast<int>(samples.size()), symbols.data(),
                                                static_cast<int>(symbols.size()), halfWidth, false, output.data(),
                                                variance.data()));
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_ChannelPass)->Args({1, 0})->Args({kMaxSegments, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

// Noise for the equaliser benchmarks to adapt on: 4096 positions of its window.
std::vector<Cf> EqualiserNoise() {
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.7f);
    std::vector<Cf> samples(4096 + kFeedForwardTaps);
    for (auto& x : samples) x = {noise(rng), noise(rng)};
    return samples;
}

}  // namespace

// One U-D update of the equaliser on each instruction-set path (skipped where the processor
// lacks it).
void BM_EqualiserAdapt(benchmark::State& state) {
    const auto path = static_cast<SimdPath>(state.range(0));
    if (!SimdPathAvailable(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    state.SetLabel(SimdPathName(path));
    const std::vector<Cf> samples = EqualiserNoise();
    auto eq = std::make_unique<Equaliser>();
    EqualiserReset(*eq);
    std::size_t i = 0;
    for (auto _ : state) {
        const Cf y = EqualiserOutput(*eq, samples.data(), static_cast<int>(i));
        EqualiserAdaptOn(path, *eq, Cf{y.re > 0.0f ? 1.0f : -1.0f, 0.0f} - y);
        EqualiserPush(*eq, y);
        if (++i == 4096) {
            i = 0;
            EqualiserReset(*eq);
        }
    }
}
BENCHMARK(BM_EqualiserAdapt)->Arg(static_cast<int>(SimdPath::Baseline))->Arg(static_cast<int>(SimdPath::Avx2));

// A probe symbol's training: four passes of output and update (the exact receiver), or the
// four folded into one update (the enhanced receiver).
void BM_EqualiserProbe(benchmark::State& state) {
    const bool folded = state.range(0) != 0;
    state.SetLabel(folded ? "folded" : "four passes");
    const std::vector<Cf> samples = EqualiserNoise();
    auto eq = std::make_unique<Equaliser>();
    EqualiserReset(*eq);
    std::size_t i = 0;
    for (auto _ : state) {
        const Cf reference{(i & 1u) != 0 ? 1.0f : -1.0f, 0.0f};
        if (folded) {
            const Cf y = EqualiserOutput(*eq, samples.data(), static_cast<int>(i));
            EqualiserAdaptRepeated(*eq, reference - y, 4);
            EqualiserPush(*eq, reference);
        } else {
            benchmark::DoNotOptimize(EqualiserTrain(*eq, samples.data(), static_cast<int>(i), reference, 4));
        }
        if (++i == 4096) {
            i = 0;
            EqualiserReset(*eq);
        }
    }
}
BENCHMARK(BM_EqualiserProbe)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
