// The waterfall's cost per 25 ms block: SpectrumUpdate (FFT, levels, scroll, marks) and
// SpectrumPaint copying the picture into an image the size of the display control.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "ui/spectrum/spectrum.h"

namespace {

using kavrik::modem::SampleBlock;

// 423 x 48 dialog units with the window font.
constexpr int kWidth = 634;
constexpr int kHeight = 78;

std::vector<SampleBlock> NoisyTone(int count) {
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<SampleBlock> blocks(static_cast<std::size_t>(count));
    int n = 0;
    for (auto& b : blocks)
        for (float& s : b)
            s = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1440.0 * n++ / 7200.0)) + noise(random);
    return blocks;
}

void BM_SpectrumUpdateAndPaint(benchmark::State& state) {
    kavrik::spectrum::Spectrum spectrum;
    spectrum.SpectrumInit(kWidth, kHeight);
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    const auto blocks = NoisyTone(400);
    std::size_t i = 0;
    int slot = 0;
    for (auto _ : state) {
        // A new slot every 98 blocks, so marks and labels are part of the cost.
        if (i % 98 == 0) slot = (slot + 1) % 13;
        spectrum.SpectrumUpdate(blocks[i % blocks.size()], 4, slot);
        QPainter painter(&screen);
        spectrum.SpectrumPaint(painter);
        ++i;
    }
    benchmark::DoNotOptimize(screen.constBits());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpectrumUpdateAndPaint)->Unit(benchmark::kMicrosecond);

void BM_SpectrumUpdate(benchmark::State& state) {
    kavrik::spectrum::Spectrum spectrum;
    spectrum.SpectrumInit(kWidth, kHeight);
    const auto blocks = NoisyTone(400);
    std::size_t i = 0;
    for (auto _ : state) spectrum.SpectrumUpdate(blocks[i++ % blocks.size()], 4, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpectrumUpdate)->Unit(benchmark::kMicrosecond);

// The FFT and the levels alone: a picture too small to scroll.
void BM_SpectrumLevelsOnly(benchmark::State& state) {
    kavrik::spectrum::Spectrum spectrum;
    spectrum.SpectrumInit(3, 2);
    const auto blocks = NoisyTone(400);
    std::size_t i = 0;
    for (auto _ : state) spectrum.SpectrumUpdate(blocks[i++ % blocks.size()], 4, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpectrumLevelsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Text drawing needs the GUI side of Qt; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
