/*
 * Finds a burst preamble in a channel's history and prepares the receiver for it. ScanPreamble
 * keeps a sliding window of correlations with sequence A, adds the newest 90 with a kernel chosen
 * once per process, and picks the start where two copies of A 254 samples apart are strongest.
 * FrequencyEstimate, ReadMode and TrainOnPreamble then work from that start. TrainOnPreamble sets
 * the channel's data position only when the second copy of A agrees often enough.
 */
#include "modem/acquisition.h"

#include <algorithm>
#include <cmath>

#include "modem/reference_tables.h"

namespace kavrik::modem {

namespace {

// Cumulative ends of the six partial sums over A's 127 symbols, with 126 alone in the last. Both
// correlators walk these same boundaries, so that their sums match term for term.
constexpr int kPieceEnds[] = {26, 51, 76, 101, 126, 127};
// Compared in double: the float nearest 1e-7 lies just above it and must still count as signal.
constexpr double kMinOffPeak = 1e-7;

}  // namespace

float PreambleCorrelation(const Cf* history, int s) {
    const auto& refA = kReferenceTables.RefA;
    float power = 0.0f;
    int k = 0;
    for (int end : kPieceEnds) {
        Cf partial{};
        // The history is indexed at 2k because there are two samples per symbol, so the 127 terms
        // span 253 samples from s. Only the real part of each reference symbol is used.
        for (; k < end; ++k) partial += refA[static_cast<std::size_t>(k)].re * history[s + 2 * k];
        power += Norm(partial);
    }
    return power;
}

namespace {

// The 90 newest correlations at once: the same sums as PreambleCorrelation, term for term and
// in the same order, laid out so that the loop over positions vectorises.
[[gnu::always_inline]] inline void CorrelateNewestBody(const Cf* history, float* out) {
    constexpr int n = kSamplesPerBlockDecimated;
    constexpr int first = kCorrelationLength - n;  // 508
    const float* flat = reinterpret_cast<const float*>(history);
    alignas(32) float power[n] = {};
    alignas(32) float acc[2 * n];
    const auto& refA = kReferenceTables.RefA;
    int k = 0;
    for (int end : kPieceEnds) {
        // The accumulators restart for each piece, so that each piece is squared on its own, as
        // Norm(partial) does in PreambleCorrelation.
        std::fill(std::begin(acc), std::end(acc), 0.0f);
        for (; k < end; ++k) {
            const float ref = refA[static_cast<std::size_t>(k)].re;
            // The history is read as interleaved re,im floats. acc[2i] and acc[2i+1] are then the
            // real and imaginary sums for start position first + i, and the 2n floats cover 90
            // consecutive starts.
            const float* x = flat + 2 * (first + 2 * k);
            for (int j = 0; j < 2 * n; ++j) acc[j] += ref * x[j];
        }
        for (int i = 0; i < n; ++i) power[i] += acc[2 * i] * acc[2 * i] + acc[2 * i + 1] * acc[2 * i + 1];
    }
    std::copy(std::begin(power), std::end(power), out);
}

void CorrelateNewestBaseline(const Cf* history, float* out) { CorrelateNewestBody(history, out); }

#if defined(KAVRIK_X86_KERNELS)
[[gnu::target("avx2")]] void CorrelateNewestAvx2(const Cf* history, float* out) { CorrelateNewestBody(history, out); }
#endif

using CorrelateKernel = void (*)(const Cf*, float*);

CorrelateKernel CorrelateFor(SimdPath path) {
#if defined(KAVRIK_X86_KERNELS)
    // AVX2 is used only when it is requested and available. Every other case, including builds
    // without the x86 kernels, takes the baseline body.
    if (path == SimdPath::Avx2 && SimdPathAvailable(path)) return CorrelateNewestAvx2;
#endif
    (void)path;
    return CorrelateNewestBaseline;
}

PreambleCandidate ScanWith(CorrelateKernel correlate, FrontEndChannel& channel) {
    auto& corr = channel.corrHistory;
    constexpr int n = kSamplesPerBlockDecimated;
    // Drops the oldest 90 correlations by shifting the rest down, so that the newest 90 land in
    // the tail.
    std::copy(corr.begin() + n, corr.end(), corr.begin());
    correlate(channel.history.data(), corr.data() + (kCorrelationLength - n));

    float best = 0.0f;
    int c = 0;
    // Only the first 90 positions are candidates, each scored with its partner 254 later. Because
    // the test is strict, the earliest of equal scores wins, and an all-zero window leaves c = 0.
    for (int i = 0; i < n; ++i) {
        const float v = corr[static_cast<std::size_t>(i)] + corr[static_cast<std::size_t>(i + kSecondSequenceOffset)];
        if (v > best) {
            best = v;
            c = i;
        }
    }
    float best2 = 0.0f;
    int e = 0;
    // The search for an earlier peak stops 3 positions before c. With c = 2, for example, the loop
    // does not run, best2 stays 0, and c is chosen.
    for (int i = 0; i <= c - 3; ++i) {
        const float v = corr[static_cast<std::size_t>(i)] + corr[static_cast<std::size_t>(i + kSecondSequenceOffset)];
        if (v > best2) {
            best2 = v;
            e = i;
        }
    }
    PreambleCandidate result;
    // An earlier pair at least half as strong wins. With best 10 and best2 6, e is chosen; with
    // best2 5, c is chosen.
    result.position = best2 > 0.5f * best ? e : c;
    // The value half-way between the two peaks, where the correlation should be off-peak.
    const float mid = corr[static_cast<std::size_t>(result.position + kSequenceLength)];
    // A flat or silent window yields position 0 with quality 0.
    if (static_cast<double>(mid) <= kMinOffPeak) return {0, 0.0f};
    // The weaker of the two peaks over the mid value. For example, peaks 8 and 6 with mid 2 give a
    // quality of 3, exactly kMinQuality.
    result.quality = std::min(corr[static_cast<std::size_t>(result.position)],
                              corr[static_cast<std::size_t>(result.position + kSecondSequenceOffset)]) /
                     mid;
    return result;
}

}  // namespace

PreambleCandidate ScanPreamble(FrontEndChannel& channel) {
    // Resolved on the first call and kept for the process, so later changes of the chosen path do
    // not reach it. ScanPreambleOn resolves the kernel on every call.
    static const CorrelateKernel correlate = CorrelateFor(ChosenSimdPath());
    return ScanWith(correlate, channel);
}

PreambleCandidate ScanPreambleOn(SimdPath path, FrontEndChannel& channel) { return ScanWith(CorrelateFor(path), channel); }

float FrequencyEstimate(const Cf* history, int s) {
    Cf z{};
    // A lag-30 autocorrelation over 240 samples. The angle of the sum is the phase turn over 30
    // samples, divided down to one sample. The turn wraps past ±pi, that is at 60 Hz for 3600
    // samples/s.
    for (int k = 0; k < 240; ++k) z += history[s + k] * Conj(history[s + k + 30]);
    return std::atan2(z.im, z.re) / 30.0f;
}

int DetectMode(const Cf* copy, int s) { return ReadMode(copy, s).mode; }

ModeReading ReadMode(const Cf* copy, int s) {
    float best = 0.0f, second = 0.0f;
    int mode = 0;
    for (int m = 0; m < kModeCount; ++m) {
        const auto& ref = kReferenceTables.RefMode[static_cast<std::size_t>(m)];
        Cf corr{};
        for (int j = 0; j < kModeSequenceLength; ++j) corr += ref[static_cast<std::size_t>(j)].re * copy[s + 2 * j];
        const float metric = Norm(corr);
        // On a tie the earlier mode stays best and the tying metric becomes second, which gives a
        // ratio of 1.
        if (metric > best) {
            second = best;
            best = metric;
            mode = m;
        } else if (metric > second) {
            second = metric;
        }
    }
    // With no runner-up energy, the ratio is 1e30 when one mode correlated at all, and 0 for
    // silence.
    return {mode, second > 0.0f ? best / second : (best > 0.0f ? 1e30f : 0.0f)};
}

int TrainOnPreamble(Equaliser& eq, FrontEndChannel& channel, int p, int mode) {
    const auto& t = kReferenceTables;
    const Cf* copy = channel.derotatedCopy.data();
    EqualiserReset(eq);
    // The first copy of A only trains the equaliser; agreement is counted on the second.
    for (int k = 0; k < kSequenceLength; ++k) EqualiserTrain(eq, copy, p + 2 * k, t.RefA[static_cast<std::size_t>(k)], 1);
    int agreement = 0;
    for (int k = 0; k < kSequenceLength; ++k) {
        const Cf ref = t.RefA[static_cast<std::size_t>(k)];
        const Cf y = EqualiserTrain(eq, copy, p + kSecondSequenceOffset + 2 * k, ref, 1);
        // A symbol agrees when the sign of the equalised output's real part matches the
        // reference's.
        if (y.re * ref.re > 0.0f) ++agreement;
        // Exits once the remaining symbols cannot lift the count to kAcquireAgreement. For
        // example, 20 agreements at k = 47 can reach at most 20 + 79 = 99.
        if (agreement + (kSequenceLength - 1 - k) < kAcquireAgreement) {
            // This attempt can no longer succeed. Its only trace in the next attempt is the
            // feedback part of the input (the reset keeps it), which the remaining symbols
            // would have filled with the last ten of A: put those there and stop.
            for (int r = kSequenceLength - kFeedbackTaps; r < kSequenceLength; ++r)
                EqualiserPush(eq, t.RefA[static_cast<std::size_t>(r)]);
            return agreement;
        }
    }
    if (agreement < kAcquireAgreement) return agreement;
    const auto& modeRef = t.RefMode[static_cast<std::size_t>(mode)];
    for (int j = 0; j < kModeSequenceLength; ++j)
        EqualiserTrain(eq, copy, p + kModeSequenceOffset + 2 * j, modeRef[static_cast<std::size_t>(j)], 1);
    for (int j = 0; j < kProbeRunLength; ++j)
        EqualiserTrain(eq, copy, p + kProbeRunOffset + 2 * j, t.RefProbeRun[static_cast<std::size_t>(j)], 1);
    // Set only on success; on failure dataPosition keeps its old value, so the return value must
    // be checked against kAcquireAgreement.
    channel.dataPosition = p + kDataFrameOffset;
    return agreement;
}

}  // namespace kavrik::modem
