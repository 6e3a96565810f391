// The channelizer's cost: a second of band noise through it at the rates of two common
// receivers, with every channel of a band, and the cost of each further (idle) channel.
//
//   build/release/bench/channelizer_bench --benchmark_min_time=1
// Counters: ns per input sample is the cost per MS/s in ms of CPU per second of band; the
// per-channel rows differ only in their channel count.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "channelizer/channelizer.h"

namespace {

using kavrik::channelizer::Cf;

struct Discard : kavrik::channelizer::ChannelSink {
    long blocks = 0;
    void OnBlock(int, const kavrik::modem::SampleBlock&) override { ++blocks; }
};

void Channelize(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    std::vector<double> hz;
    for (int c = 0; c < channels; ++c) hz.push_back(8900000.0 + 5000.0 * c);
    std::string error;
    auto channelizer =
        kavrik::channelizer::Channelizer::Create({rate, kavrik::channelizer::MiddleOfChannels(hz), hz, true}, error);
    if (!channelizer) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<Cf> band(static_cast<std::size_t>(rate / 10));
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (auto& s : band) s = {noise(rng), noise(rng)};
    Discard sink;
    for (auto _ : state) channelizer->Process(band, sink);
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(band.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    // CPU seconds per second of band = CPU load at this rate.
    state.counters["load"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["fft"] = channelizer->Plan().fftSize;
    state.counters["ifft"] = channelizer->Plan().channelFftSize;
}

BENCHMARK(Channelize)
    ->Args({768000, 1})
    ->Args({768000, 13})
    ->Args({2048000, 1})
    ->Args({2048000, 30})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
