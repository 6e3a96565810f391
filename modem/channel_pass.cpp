#include "modem/channel_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "modem/hermitian_solve.h"
#include "modem/lanes.h"

namespace kavrik::modem {

namespace {

using Taps = ChannelPassWork::Taps;
using Normal = ChannelPassWork::Normal;

constexpr int kSegmentRows = 2 * kSegmentSymbols;
// Diagonal loading of the normal equations, relative to their mean diagonal: keeps a window
// whose symbols do not excite every tap (the end of the burst) solvable.
constexpr float kLoading = 1e-3f;
// Windows for the noise estimate reach at least this many segments either side (three frames'
// probes).
constexpr int kNoiseHalfWidth = 4;

static_assert(kChannelLead % 2 == 0, "a symbol's response starts on its own sample");

// The symbols reaching sample n, newest first: a[i] = symbol m - i with m = (n - lead) / 2.
void Row(const Cf* symbols, int symbolCount, int m, Cf* a) {
    if (m >= kChannelTaps - 1 && m < symbolCount) {
        for (int i = 0; i < kChannelTaps; ++i) a[i] = symbols[m - i];
        return;
    }
    for (int i = 0; i < kChannelTaps; ++i) {
        const int j = m - i;
        a[i] = (j >= 0 && j < symbolCount) ? symbols[j] : Cf{};
    }
}

int RowsEnd(int sampleCount, int symbolCount) { return std::min(sampleCount, 2 * (symbolCount + kChannelTaps) + kChannelLead); }

// Taps a pass on the known symbols alone estimates: the main path and its neighbours.
constexpr int kKnownFirstTap = 1;
constexpr int kKnownLastTap = 5;

// Whether every symbol the short response of a known-only pass reaches at row m is known.
bool KnownRow(int m, int symbolCount) {
    for (int i = kKnownFirstTap; i <= kKnownLastTap; ++i) {
        const int j = m - i;
        if (j >= 0 && j < symbolCount && !IsKnownSymbol(j)) return false;
    }
    return true;
}

// Running sums of one kind of the normal equations, from the start of the burst to the end of
// each segment: addRows(sum, n, count, a) adds sample rows n.. n + count - 1 (one, or the two of
// a symbol, which share their symbols a); sums[k] is the sum before segment k.
template <typename Sum, typename AddRows>
void AccumulateSegments(std::array<Sum, kMaxSegments + 1>& sums, const Cf* symbols, int symbolCount, int rowsEnd, int segments,
                        bool knownOnly, AddRows addRows) {
    Sum sum{};
    sums[0] = sum;
    int n = std::max(0, kChannelLead);
    for (int k = 0; k < segments; ++k) {
        const int end = k + 1 == segments ? rowsEnd : std::min(rowsEnd, (k + 1) * kSegmentRows);
        while (n < end) {
            const int m = (n - kChannelLead) >> 1;
            const int count = ((n - kChannelLead) & 1) == 0 && n + 1 < end ? 2 : 1;
            if (!knownOnly || KnownRow(m, symbolCount)) {
                Cf a[kChannelTaps];
                Row(symbols, symbolCount, m, a);
                addRows(sum, n, count, a);
            }
            n += count;
        }
        sums[static_cast<std::size_t>(k + 1)] = sum;
    }
}

void AccumulateNormal(ChannelPassWork& w, const Cf* symbols, int symbolCount, int rowsEnd, int segments, bool knownOnly) {
    AccumulateSegments(w.normalSums, symbols, symbolCount, rowsEnd, segments, knownOnly,
                       [](Normal& sum, int n, int count, const Cf* a) {
                           // Both rows of a symbol add the same products, each to its phase's sums.
                           auto& first = sum[static_cast<std::size_t>(n & 1)];
                           auto& second = sum[static_cast<std::size_t>((n + 1) & 1)];
                           for (int r = 0; r < kChannelTaps; ++r) {
                               const Cf ar = Conj(a[r]);
                               for (int c = r; c < kChannelTaps; ++c) {
                                   const Cf product = ar * a[c];
                                   const auto e = static_cast<std::size_t>(r * kChannelTaps + c);
                                   first[e] += product;
                                   if (count == 2) second[e] += product;
                               }
                           }
                       });
}

void AccumulateRight(ChannelPassWork& w, const Cf* symbols, int symbolCount, int rowsEnd, int segments, bool knownOnly) {
    AccumulateSegments(w.rightSums, symbols, symbolCount, rowsEnd, segments, knownOnly,
                       [&w](Taps& sum, int n, int count, const Cf* a) {
                           for (int row = n; row < n + count; ++row) {
                               const Cf x = w.samples[static_cast<std::size_t>(row)];
                               const int base = (row & 1) * kChannelTaps;
                               for (int r = 0; r < kChannelTaps; ++r) sum[static_cast<std::size_t>(base + r)] += Conj(a[r]) * x;
                           }
                       });
}

// The normal equations of segment k's window, sample phase p, loaded and (for a known-only pass)
// cut to the taps it estimates, into a; the right-hand side into b.
void WindowSystem(const ChannelPassWork& w, int segments, int halfWidth, bool knownOnly, int k, int p, Cf* a, Cf* b) {
    const auto lo = static_cast<std::size_t>(std::max(0, k - halfWidth));
    const auto hi = static_cast<std::size_t>(std::min(segments, k + halfWidth + 1));
    const auto ps = static_cast<std::size_t>(p);
    constexpr auto kElements = static_cast<std::size_t>(kChannelTaps * kChannelTaps);
    float trace = 0.0f;
    for (std::size_t e = 0; e < kElements; ++e) a[e] = w.normalSums[hi][ps][e] - w.normalSums[lo][ps][e];
    for (int r = 0; r < kChannelTaps; ++r) trace += a[r * (kChannelTaps + 1)].re;
    const float loading = kLoading * trace / kChannelTaps + 1e-12f;
    for (int r = 0; r < kChannelTaps; ++r) a[r * (kChannelTaps + 1)].re += loading;
    for (int r = 0; r < kChannelTaps; ++r) {
        const auto e = static_cast<std::size_t>(p * kChannelTaps + r);
        b[r] = w.rightSums[hi][e] - w.rightSums[lo][e];
    }
    if (knownOnly)
        for (int r = 0; r < kChannelTaps; ++r) {
            if (r >= kKnownFirstTap && r <= kKnownLastTap) continue;
            for (int c = 0; c < kChannelTaps; ++c) a[r * kChannelTaps + c] = a[c * kChannelTaps + r] = Cf{};
            a[r * (kChannelTaps + 1)] = {1.0f, 0.0f};
            b[r] = {};
        }
}

void Solve(ChannelPassWork& w, int segments, int halfWidth, bool knownOnly) {
    // The segments' systems (two each, one per sample phase) are independent: solved eight at a
    // time, one a lane.
    std::array<std::array<Cf, kChannelTaps * kChannelTaps>, kLanes> systems;
    std::array<const Cf*, kLanes> a{};
    std::array<Cf*, kLanes> b{};
    int count = 0;
    const auto solve = [&] {
        const unsigned solved = HermitianSolveLanes(a.data(), kChannelTaps, b.data(), count);
        for (int l = 0; l < count; ++l)
            if (((solved >> l) & 1u) == 0)
                std::fill(b[static_cast<std::size_t>(l)], b[static_cast<std::size_t>(l)] + kChannelTaps, Cf{});
        count = 0;
    };
    // The window of segment k - 1 was the whole burst too (a pass wider than the burst): the
    // same sums give the same taps, copied below.
    const auto sameAsBefore = [&](int k) { return k > 0 && k - 1 - halfWidth <= 0 && k + halfWidth >= segments; };
    for (int k = 0; k < segments; ++k) {
        if (sameAsBefore(k)) continue;
        for (int p = 0; p < 2; ++p) {
            const auto l = static_cast<std::size_t>(count++);
            Cf* taps = w.channel[static_cast<std::size_t>(k)].data() + p * kChannelTaps;
            WindowSystem(w, segments, halfWidth, knownOnly, k, p, systems[l].data(), taps);
            a[l] = systems[l].data();
            b[l] = taps;
            if (count == kLanes) solve();
        }
    }
    if (count > 0) solve();
    for (int k = 1; k < segments; ++k)
        if (sameAsBefore(k)) w.channel[static_cast<std::size_t>(k)] = w.channel[static_cast<std::size_t>(k - 1)];
}

// The channel at symbol time j, interpolated between the segments' centres. Inlined: called
// for every symbol (and twice for the known ones), a call would send the taps through memory.
[[gnu::always_inline]] inline void TapsAt(const std::array<Taps, kMaxSegments>& perSegment, int segments, int j, Taps& out) {
    const float position = (static_cast<float>(j) - 0.5f * (kSegmentSymbols - 1)) / kSegmentSymbols;
    if (!(position > 0.0f)) {
        out = perSegment[0];
        return;
    }
    const int k = static_cast<int>(position);
    if (k >= segments - 1) {
        out = perSegment[static_cast<std::size_t>(segments - 1)];
        return;
    }
    const float f = position - static_cast<float>(k);
    const Taps& a = perSegment[static_cast<std::size_t>(k)];
    const Taps& b = perSegment[static_cast<std::size_t>(k + 1)];
    for (std::size_t t = 0; t < out.size(); ++t) out[t] = (1.0f - f) * a[t] + f * b[t];
}

// Frequency still in the samples, radians per sample, from the turn of the channel estimate
// from one segment to the next.
float ResidualFrequency(const ChannelPassWork& w, int segments, int lag) {
    double re = 0.0, im = 0.0;
    for (int k = 0; k + lag < segments; ++k) {
        const Taps& a = w.channel[static_cast<std::size_t>(k)];
        const Taps& b = w.channel[static_cast<std::size_t>(k + lag)];
        for (std::size_t t = 0; t < a.size(); ++t) {
            const Cf z = Conj(a[t]) * b[t];
            re += z.re;
            im += z.im;
        }
    }
    if (re == 0.0 && im == 0.0) return 0.0f;
    return static_cast<float>(std::atan2(im, re) / (kSegmentRows * lag));
}

// Sample offset within a symbol's span of tap i of sample phase p.
constexpr int SpanIndex(int p, int i) { return 2 * i + p; }

// Per segment, the channel through the inverse covariance of what the residual leaves: the
// front end's filter makes neighbouring samples' noise alike, and combining by the channel
// alone would count it twice. Falls back to the channel itself when the covariance is
// degenerate (no noise at all).
void Combiners(ChannelPassWork& w, int segments, int rowsEnd) {
    constexpr int kSpan = 2 * kChannelTaps;
    std::array<Cf, kSpan> correlation{};
    const int first = std::max(0, kChannelLead);
    // Every lag's sum runs over the samples in order; the lags side by side, so that their
    // chains of additions overlap.
    std::array<Cf, kSpan> sums{};
    const Cf* r = w.residual.data();
    int n = first;
    for (; n + kSpan <= rowsEnd; ++n)
        for (int lag = 0; lag < kSpan; ++lag) sums[static_cast<std::size_t>(lag)] += r[n] * Conj(r[n + lag]);
    for (; n < rowsEnd; ++n)
        for (int lag = 0; n + lag < rowsEnd; ++lag) sums[static_cast<std::size_t>(lag)] += r[n] * Conj(r[n + lag]);
    for (int lag = 0; lag < kSpan; ++lag)
        correlation[static_cast<std::size_t>(lag)] =
            (1.0f / static_cast<float>(std::max(1, rowsEnd - first - lag))) * sums[static_cast<std::size_t>(lag)];
    std::array<Cf, kSpan * kSpan> factors{};
    for (int u = 0; u < kSpan; ++u)
        for (int v = u; v < kSpan; ++v)
            factors[static_cast<std::size_t>(u * kSpan + v)] = correlation[static_cast<std::size_t>(v - u)];
    for (int u = 0; u < kSpan; ++u) factors[static_cast<std::size_t>(u * (kSpan + 1))].re += kLoading * correlation[0].re;
    if (!HermitianFactor(factors.data(), kSpan)) {
        std::copy(w.channel.begin(), w.channel.begin() + segments, w.combiner.begin());
        return;
    }
    // Eight segments at a time, one a lane.
    for (int start = 0; start < segments; start += kLanes) {
        const int count = std::min(kLanes, segments - start);
        std::array<std::array<Cf, kSpan>, kLanes> x;
        std::array<Cf*, kLanes> b{};
        for (int l = 0; l < count; ++l) {
            const Taps& g = w.channel[static_cast<std::size_t>(start + l)];
            auto& xl = x[static_cast<std::size_t>(l)];
            for (int p = 0; p < 2; ++p)
                for (int i = 0; i < kChannelTaps; ++i)
                    xl[static_cast<std::size_t>(SpanIndex(p, i))] = g[static_cast<std::size_t>(p * kChannelTaps + i)];
            b[static_cast<std::size_t>(l)] = xl.data();
        }
        HermitianSolveFactoredLanes(factors.data(), kSpan, b.data(), count);
        for (int l = 0; l < count; ++l) {
            Taps& out = w.combiner[static_cast<std::size_t>(start + l)];
            const auto& xl = x[static_cast<std::size_t>(l)];
            // Scaled to the noise of one sample, so that the gain below stays comparable.
            for (int p = 0; p < 2; ++p)
                for (int i = 0; i < kChannelTaps; ++i)
                    out[static_cast<std::size_t>(p * kChannelTaps + i)] =
                        correlation[0].re * xl[static_cast<std::size_t>(SpanIndex(p, i))];
        }
    }
}

// Symbol j detected with `combiners` into y; returns its combining gain.
float Detect(const ChannelPassWork& w, const std::array<Taps, kMaxSegments>& combiners, int segments, int rowsEnd,
             const Cf* symbols, int j, Cf& y) {
    Taps taps, combiner;
    TapsAt(w.channel, segments, j, taps);
    // Combining by the channel itself needs its taps interpolated once.
    const bool byChannel = &combiners == &w.channel;
    if (!byChannel) TapsAt(combiners, segments, j, combiner);
    const Taps& c = byChannel ? taps : combiner;
    float gain = 0.0f;
    Cf combined{};
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kChannelTaps; ++i) {
            const int n = 2 * (j + i) + kChannelLead + p;
            const auto t = static_cast<std::size_t>(p * kChannelTaps + i);
            gain += (Conj(c[t]) * taps[t]).re;
            if (n >= 0 && n < rowsEnd) combined += Conj(c[t]) * w.residual[static_cast<std::size_t>(n)];
        }
    gain = std::max(gain, 1e-12f);
    y = symbols[j] + (1.0f / gain) * combined;
    return gain;
}

// The sum over the known symbols of their SNR after combining: independent of how the
// combiners are scaled. Each known symbol's output and gain go to keep(j, y, gain), for the
// detection that follows.
template <typename Keep>
double KnownSymbolSnr(const ChannelPassWork& w, const std::array<Taps, kMaxSegments>& combiners, int segments, int rowsEnd,
                      const Cf* symbols, int symbolCount, Keep keep) {
    double gains = 0.0, noise = 0.0;
    int count = 0;
    for (int j = 0; j < symbolCount; ++j) {
        if (!IsKnownSymbol(j)) continue;
        Cf y;
        const float gain = Detect(w, combiners, segments, rowsEnd, symbols, j, y);
        keep(j, y, gain);
        gains += gain;
        noise += Norm(y - symbols[j]) * gain;
        ++count;
    }
    return noise > 0.0 ? gains * count / noise : 0.0;
}

}  // namespace

float RunChannelPass(ChannelPassWork& w, const Cf* samples, int sampleCount, const Cf* symbols, int symbolCount, int halfWidth,
                     bool knownOnly, Cf* output, float* noise) {
    symbolCount = std::clamp(symbolCount, 0, kMaxBurstSymbols);
    sampleCount = std::clamp(sampleCount, 0, kMaxBurstSampleCount);
    if (symbolCount == 0) return 0.0f;
    const int segments = (symbolCount + kSegmentSymbols - 1) / kSegmentSymbols;
    const int rowsEnd = RowsEnd(sampleCount, symbolCount);
    const bool prepared = w.preparedSymbolCount == symbolCount && w.preparedSampleCount == sampleCount &&
                          w.preparedKnownOnly == knownOnly &&
                          std::memcmp(symbols, w.preparedSymbols.data(), sizeof(Cf) * static_cast<std::size_t>(symbolCount)) == 0;
    float frequency = w.preparedFrequency;
    if (!prepared) {
        w.preparedSymbolCount = -1;
        std::copy(samples, samples + sampleCount, w.samples.begin());
        std::fill(w.samples.begin() + sampleCount, w.samples.end(), Cf{});

        // The residual frequency from narrow windows, then the channel with it taken out.
        AccumulateNormal(w, symbols, symbolCount, rowsEnd, segments, knownOnly);
        AccumulateRight(w, symbols, symbolCount, rowsEnd, segments, knownOnly);
        // Twice: coarse from narrow windows, then finer from wider ones; the windows compared
        // do not overlap, so that their noise does not pull the estimate towards zero.
        frequency = 0.0f;
        for (const int width : {knownOnly ? kNoiseHalfWidth : 1, 8}) {
            Solve(w, segments, width, knownOnly);
            frequency += ResidualFrequency(w, segments, 2 * width + 1);
            for (int n = 0; n < sampleCount; ++n) {
                const double phase = -static_cast<double>(frequency) * n;
                const Cf turn{static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
                w.samples[static_cast<std::size_t>(n)] = samples[n] * turn;
            }
            AccumulateRight(w, symbols, symbolCount, rowsEnd, segments, knownOnly);
        }
        std::copy(symbols, symbols + symbolCount, w.preparedSymbols.begin());
        w.preparedSymbolCount = symbolCount;
        w.preparedSampleCount = sampleCount;
        w.preparedKnownOnly = knownOnly;
        w.preparedFrequency = frequency;
    }
    Solve(w, segments, halfWidth, knownOnly);

    // What is left of every sample once every symbol's contribution is taken out.
    for (int m = 0; 2 * m + kChannelLead < rowsEnd + 1; ++m) {
        Taps taps;
        TapsAt(w.channel, segments, m, taps);
        Cf a[kChannelTaps];
        Row(symbols, symbolCount, m, a);
        for (int p = 0; p < 2; ++p) {
            const int n = 2 * m + kChannelLead + p;
            if (n < 0 || n >= rowsEnd) continue;
            Cf predicted{};
            for (int i = 0; i < kChannelTaps; ++i) predicted += taps[static_cast<std::size_t>(p * kChannelTaps + i)] * a[i];
            w.residual[static_cast<std::size_t>(n)] = w.samples[static_cast<std::size_t>(n)] - predicted;
        }
    }

    // Each symbol: its own contribution put back, the samples it reaches combined, by the
    // channel or by the channel whitened, whichever gives the known symbols the better SNR
    // (the whitening helps where the residual is the front end's noise, not where it is a
    // channel moving faster than the estimate). The noise is measured on the known symbols as
    // it would be at a combining gain of one, then scaled by each symbol's own gain.
    // The known symbols' detections are kept from the comparison: by the channel straight into
    // output and noise, by the whitened channel aside, in order.
    Combiners(w, segments, rowsEnd);
    const double snrByChannel =
        KnownSymbolSnr(w, w.channel, segments, rowsEnd, symbols, symbolCount, [&](int j, Cf y, float gain) {
            output[j] = y;
            noise[j] = gain;
        });
    int kept = 0;
    const double snrWhitened = KnownSymbolSnr(w, w.combiner, segments, rowsEnd, symbols, symbolCount, [&](int, Cf y, float gain) {
        w.knownOutput[static_cast<std::size_t>(kept)] = y;
        w.knownGain[static_cast<std::size_t>(kept++)] = gain;
    });
    const bool byChannel = snrByChannel >= snrWhitened;
    const auto& combiners = byChannel ? w.channel : w.combiner;
    kept = 0;
    w.noiseSums[0] = 0.0f;
    w.noiseCounts[0] = 0;
    for (int k = 0; k < segments; ++k) {
        float sum = 0.0f;
        int count = 0;
        for (int j = k * kSegmentSymbols; j < std::min(symbolCount, (k + 1) * kSegmentSymbols); ++j) {
            if (!IsKnownSymbol(j)) {
                noise[j] = Detect(w, combiners, segments, rowsEnd, symbols, j, output[j]);  // a gain for now; divided below
            } else if (!byChannel) {
                output[j] = w.knownOutput[static_cast<std::size_t>(kept)];
                noise[j] = w.knownGain[static_cast<std::size_t>(kept++)];
            }
            const float gain = noise[j];
            if (IsKnownSymbol(j)) {
                sum += Norm(output[j] - symbols[j]) * gain;
                ++count;
            }
        }
        w.noiseSums[static_cast<std::size_t>(k + 1)] = w.noiseSums[static_cast<std::size_t>(k)] + sum;
        w.noiseCounts[static_cast<std::size_t>(k + 1)] = w.noiseCounts[static_cast<std::size_t>(k)] + count;
    }
    const int noiseHalfWidth = std::max(halfWidth, kNoiseHalfWidth);
    for (int j = 0; j < symbolCount; ++j) {
        const int k = j / kSegmentSymbols;
        const auto lo = static_cast<std::size_t>(std::max(0, k - noiseHalfWidth));
        const auto hi = static_cast<std::size_t>(std::min(segments, k + noiseHalfWidth + 1));
        const int count = w.noiseCounts[hi] - w.noiseCounts[lo];
        const float level = count > 0 ? (w.noiseSums[hi] - w.noiseSums[lo]) / static_cast<float>(count) : 1.0f;
        noise[j] = std::max(level / noise[j], 1e-6f);
    }
    return frequency;
}

}  // namespace kavrik::modem
