#include "modem/front_end.h"

#include <algorithm>
#include <cmath>

#if defined(KAVRIK_X86_KERNELS)
#include <immintrin.h>
#endif

namespace kavrik::modem {

void FrontEndReset(std::array<FrontEndChannel, kChannelCount>& channels) {
    for (std::size_t c = 0; c < channels.size(); ++c) {
        channels[c].mixerIncrement = kMixerIncrements[c];
        channels[c].levelPower = 1.0f;
    }
}

namespace {

// The mixer's phase one sample on.
[[gnu::always_inline]] inline float NextMixerPhase(float phi, float increment) {
    phi += increment;
    if (phi >= kTwoPi) phi -= kTwoPi;
    return phi;
}

void Mix(FrontEndChannel& channel, const SampleBlock& block) {
    auto& work = channel.workBuffer;
    std::copy(work.begin() + kBlockSamples, work.end(), work.begin());
    float phi = channel.mixerPhase;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float x = block[static_cast<std::size_t>(i)];
        work[static_cast<std::size_t>(kBlockSamples + i)] = {x * std::cos(phi), -(x * std::sin(phi))};
        phi = NextMixerPhase(phi, channel.mixerIncrement);
    }
    channel.mixerPhase = phi;
}

// The level control of N channels side by side. Each channel's running power is a chain from
// sample to sample, as long as the block; the channels' chains are independent, and taken in
// one loop they overlap instead of running one after another. The square roots hang off the
// chains; the divisions are taken in a loop of their own, which the compiler vectorises (the
// same correctly rounded operations, so the same bits).
template <int N>
void Level(FrontEndChannel* const* channels) {
    float scale[N][kBlockSamples];
    float power[N];
    for (int c = 0; c < N; ++c) power[c] = channels[c]->levelPower;
    for (int i = 0; i < kBlockSamples; ++i)
        for (int c = 0; c < N; ++c) {
            const Cf z = channels[c]->workBuffer[static_cast<std::size_t>(kBlockSamples + i)];
            power[c] = static_cast<float>(0.02 * static_cast<double>(Norm(z)) + 0.98 * static_cast<double>(power[c]));
            power[c] = std::max(power[c], kMinLevelPower);
            scale[c][i] = std::sqrt(power[c]);
        }
    for (int c = 0; c < N; ++c) {
        channels[c]->levelPower = power[c];
        Cf* z = channels[c]->workBuffer.data() + kBlockSamples;
        for (int i = 0; i < kBlockSamples; ++i) z[i] = {z[i].re / scale[c][i], z[i].im / scale[c][i]};
    }
}

void LevelChannels(FrontEndChannel* const* channels, int count) {
    switch (count) {
        case 1: Level<1>(channels); break;
        case 2: Level<2>(channels); break;
        case 3: Level<3>(channels); break;
        default:
            for (int c = 0; c < count; ++c) Level<1>(channels + c);
    }
}

[[gnu::always_inline]] inline void DecimateBody(FrontEndChannel& channel) {
    auto& history = channel.history;
    std::copy(history.begin() + kSamplesPerBlockDecimated, history.end(), history.begin());
    // Accumulate all 90 outputs tap by tap: each output still sums its 43 terms in tap order,
    // and the loop over outputs vectorises.
    alignas(32) float re[kSamplesPerBlockDecimated] = {};
    alignas(32) float im[kSamplesPerBlockDecimated] = {};
    const Cf* work = channel.workBuffer.data();
    for (int t = 0; t < kDecimationTaps; ++t) {
        const float tap = kDecimationFilter[static_cast<std::size_t>(t)];
        for (int k = 0; k < kSamplesPerBlockDecimated; ++k) {
            re[k] += tap * work[2 * k + t].re;
            im[k] += tap * work[2 * k + t].im;
        }
    }
    for (int k = 0; k < kSamplesPerBlockDecimated; ++k) history[static_cast<std::size_t>(kHistoryNewest + k)] = {re[k], im[k]};
}

void DecimateBaseline(FrontEndChannel& channel) { DecimateBody(channel); }

#if defined(KAVRIK_X86_KERNELS)
// Lanes 0, 2, 4, 6 of a then of b (Pick 0x88), or lanes 1, 3, 5, 7 (Pick 0xDD).
template <int Pick>
[[gnu::target("avx2")]] inline __m256 Alternate(__m256 a, __m256 b) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, Pick)), 0xD8));
}

// Real and imaginary parts of 16 samples, each split into its even and odd samples.
[[gnu::target("avx2")]] inline void SplitPhases(const Cf* z, __m256& evenRe, __m256& oddRe, __m256& evenIm, __m256& oddIm) {
    const float* p = &z->re;
    // The parts of samples 0-7, then of 8-15, in order.
    const __m256 a = _mm256_loadu_ps(p), b = _mm256_loadu_ps(p + 8), c = _mm256_loadu_ps(p + 16), d = _mm256_loadu_ps(p + 24);
    const __m256 re0 = Alternate<0x88>(a, b), im0 = Alternate<0xDD>(a, b);
    const __m256 re1 = Alternate<0x88>(c, d), im1 = Alternate<0xDD>(c, d);
    evenRe = Alternate<0x88>(re0, re1);
    oddRe = Alternate<0xDD>(re0, re1);
    evenIm = Alternate<0x88>(im0, im1);
    oddIm = Alternate<0xDD>(im0, im1);
}

// The plain body's sums, each output's taps in the same order, with the samples split by phase
// and part first: output k takes sample 2k + t at tap t, so every tap then reads one contiguous
// run of each phase instead of gathering every other sample.
[[gnu::target("avx2")]] void DecimateAvx2(FrontEndChannel& channel) {
    auto& history = channel.history;
    std::copy(history.begin() + kSamplesPerBlockDecimated, history.end(), history.begin());
    constexpr int kOutputs = (kSamplesPerBlockDecimated + 7) / 8 * 8;  // whole vectors; the rest are dropped
    constexpr int kPhaseSamples = (kOutputs + kDecimationTaps / 2 + 7) / 8 * 8;
    static_assert(2 * kPhaseSamples <= 2 * kBlockSamples, "the split reads inside the work buffer");
    alignas(32) float evenRe[kPhaseSamples], oddRe[kPhaseSamples], evenIm[kPhaseSamples], oddIm[kPhaseSamples];
    const Cf* work = channel.workBuffer.data();
    for (int m = 0; m < kPhaseSamples; m += 8) {
        __m256 er, orr, ei, oi;
        SplitPhases(work + 2 * m, er, orr, ei, oi);
        _mm256_store_ps(evenRe + m, er);
        _mm256_store_ps(oddRe + m, orr);
        _mm256_store_ps(evenIm + m, ei);
        _mm256_store_ps(oddIm + m, oi);
    }
    alignas(32) float re[kOutputs], im[kOutputs];
    for (int k = 0; k < kOutputs; k += 8) {
        __m256 sumRe = _mm256_setzero_ps(), sumIm = _mm256_setzero_ps();
        for (int t = 0; t < kDecimationTaps; ++t) {
            const __m256 tap = _mm256_set1_ps(kDecimationFilter[static_cast<std::size_t>(t)]);
            const int m = k + t / 2;
            const float* sr = (t % 2 == 0 ? evenRe : oddRe) + m;
            const float* si = (t % 2 == 0 ? evenIm : oddIm) + m;
            sumRe = _mm256_add_ps(sumRe, _mm256_mul_ps(tap, _mm256_loadu_ps(sr)));
            sumIm = _mm256_add_ps(sumIm, _mm256_mul_ps(tap, _mm256_loadu_ps(si)));
        }
        _mm256_store_ps(re + k, sumRe);
        _mm256_store_ps(im + k, sumIm);
    }
    for (int k = 0; k < kSamplesPerBlockDecimated; ++k) history[static_cast<std::size_t>(kHistoryNewest + k)] = {re[k], im[k]};
}
#endif

using DecimateKernel = void (*)(FrontEndChannel&);

DecimateKernel DecimateFor(SimdPath path) {
#if defined(KAVRIK_X86_KERNELS)
    if (path == SimdPath::Avx2 && SimdPathAvailable(path)) return DecimateAvx2;
#endif
    (void)path;
    return DecimateBaseline;
}

}  // namespace

void FrontEndProcess(FrontEndChannel& channel, const SampleBlock& block) {
    FrontEndChannel* one[] = {&channel};
    FrontEndProcessChannels(one, 1, block);
}

void FrontEndProcessOn(SimdPath path, FrontEndChannel& channel, const SampleBlock& block) {
    FrontEndChannel* one[] = {&channel};
    Mix(channel, block);
    LevelChannels(one, 1);
    DecimateFor(path)(channel);
}

void FrontEndProcessChannels(FrontEndChannel* const* channels, int count, const SampleBlock& block) {
    static const DecimateKernel decimate = DecimateFor(ChosenSimdPath());
    for (int c = 0; c < count; ++c) Mix(*channels[c], block);
    LevelChannels(channels, count);
    for (int c = 0; c < count; ++c) decimate(*channels[c]);
}

void FrontEndSkip(FrontEndChannel& channel) {
    for (int i = 0; i < kBlockSamples; ++i) channel.mixerPhase = NextMixerPhase(channel.mixerPhase, channel.mixerIncrement);
}

void FrontEndSkipShifted(ShiftedFrontEnd& shift) { shift.next = (shift.next + kBlockSamples) % kShiftPeriod; }

void ShiftedFrontEndReset(ShiftedFrontEnd& shift, int sign) {
    for (int n = 0; n < kShiftPeriod; ++n) {
        const double angle = -sign * 2.0 * 3.141592653589793 * kShiftHz * n / kSampleRate;
        shift.turn[static_cast<std::size_t>(n)] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
    shift.next = 0;
}

void FrontEndProcessShifted(FrontEndChannel& channel, ShiftedFrontEnd& shift, const FrontEndChannel& middle) {
    static const DecimateKernel decimate = DecimateFor(ChosenSimdPath());
    auto& work = channel.workBuffer;
    std::copy(work.begin() + kBlockSamples, work.end(), work.begin());
    int t = shift.next;
    for (int i = kBlockSamples; i < 2 * kBlockSamples; ++i) {
        work[static_cast<std::size_t>(i)] =
            middle.workBuffer[static_cast<std::size_t>(i)] * shift.turn[static_cast<std::size_t>(t)];
        if (++t == kShiftPeriod) t = 0;
    }
    shift.next = t;
    decimate(channel);
}

void Derotate(FrontEndChannel& channel, const Cf* source, Cf* destination, int count) {
    float phi = channel.derotPhase;
    const float step = channel.derotIncrement;
    for (int n = 0; n < count; ++n) {
        const Cf z = source[n];
        const float c = std::cos(phi);
        const float s = std::sin(phi);
        destination[n] = {z.re * c + z.im * s, z.im * c - z.re * s};
        phi += step;
        // Compared with and moved by 2 pi itself (not by the float above it), rounding once.
        if (static_cast<double>(phi) >= kTwoPiExact) phi = static_cast<float>(static_cast<double>(phi) - kTwoPiExact);
        if (static_cast<double>(phi) <= -kTwoPiExact) phi = static_cast<float>(static_cast<double>(phi) + kTwoPiExact);
    }
    channel.derotPhase = phi;
}

void SetDerotIncrement(FrontEndChannel& channel, float increment) { channel.derotIncrement = increment; }

}  // namespace kavrik::modem
