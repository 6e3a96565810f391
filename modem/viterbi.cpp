/*
 * Decodes the rate-1/2 code by add-compare-select over the 64 states, one step per coded-bit pair,
 * keeping a 64-bit survivor word per step. A compile-time trellis gives, for each new state, the
 * coded pair produced from each of its two predecessors. Branches turns the two soft values into
 * four branch metrics, and a baseline or AVX2 kernel updates the metrics. ViterbiTraceback walks
 * the survivors backwards from state 0 and clears only the step count, so the metrics carry over
 * unless ViterbiReset runs.
 */
#include "modem/viterbi.h"

#include <algorithm>

#if defined(KAVRIK_X86_KERNELS)
#include <immintrin.h>
#endif

namespace kavrik::modem {

namespace {

// For every new state n and its two predecessors: the coded-bit pair index o1*2 + o2.
struct Trellis {
    std::array<std::uint8_t, kCodeStates> outputs0{};  // from predecessor 2*(n mod 32)
    std::array<std::uint8_t, kCodeStates> outputs1{};  // from predecessor 2*(n mod 32) + 1
};

constexpr Trellis BuildTrellis() {
    Trellis t;
    for (unsigned n = 0; n < kCodeStates; ++n) {
        // n takes the predecessor's upper five bits as its lower five and the input bit as bit 5;
        // for example, n = 37 has input 1 and predecessors 10 and 11.
        const unsigned bit = (n >> 5) & 1u;
        const unsigned p0 = 2u * (n % 32u);
        const CodedPair c0 = EncodeBit(p0, bit);
        const CodedPair c1 = EncodeBit(p0 + 1u, bit);
        t.outputs0[n] = static_cast<std::uint8_t>(c0.first * 2 + c0.second);
        t.outputs1[n] = static_cast<std::uint8_t>(c1.first * 2 + c1.second);
    }
    return t;
}

constexpr Trellis kTrellis = BuildTrellis();

}  // namespace

void ViterbiReset(ViterbiDecoder& v) {
    v.metric.fill(0.0f);
    // With every other state level at 0, state 0 starts slightly ahead, so paths that begin in
    // state 0 are favoured.
    v.metric[0] = 0.1f;
    v.steps = 0;
}

namespace {

// Branch metrics for the coded-bit pairs (o1, o2), indexed o1 * 2 + o2: agreement of each soft
// value with its bit.
struct BranchMetrics {
    float bm[4];
};

BranchMetrics Branches(float s1, float s2) {
    // Each soft value splits into agreement with 0 (its positive part) and with 1 (its negative
    // part); for example, s1 = 2 and s2 = -3 give bm = {2, 5, 0, 3}.
    const float zero1 = std::max(s1, 0.0f), one1 = std::max(-s1, 0.0f);
    const float zero2 = std::max(s2, 0.0f), one2 = std::max(-s2, 0.0f);
    return {{zero1 + zero2, zero1 + one2, one1 + zero2, one1 + one2}};
}

void StepBaseline(ViterbiDecoder& v, const BranchMetrics& b) {
    std::array<float, kCodeStates> next;
    std::uint64_t decided = 0;
    for (int n = 0; n < kCodeStates; ++n) {
        const int p0 = 2 * (n % 32);
        const float c0 = v.metric[static_cast<std::size_t>(p0)] + b.bm[kTrellis.outputs0[static_cast<std::size_t>(n)]];
        const float c1 = v.metric[static_cast<std::size_t>(p0 + 1)] + b.bm[kTrellis.outputs1[static_cast<std::size_t>(n)]];
        // The earlier predecessor wins only when strictly better.
        if (c0 > c1) {
            next[static_cast<std::size_t>(n)] = c0;
        } else {
            next[static_cast<std::size_t>(n)] = c1;
            // A set bit means predecessor 2(n mod 32) + 1 survived, ties included, which is how
            // ViterbiTraceback reads it.
            decided |= std::uint64_t{1} << n;
        }
    }
    // New metrics go to a copy first, because each new state reads two old ones and updating in
    // place would mix steps.
    v.metric = next;
    // The caller advances steps after this store, so decisions[steps] is this step's word.
    v.decisions[static_cast<std::size_t>(v.steps)] = decided;
}

#if defined(KAVRIK_X86_KERNELS)
// The trellis's pair indices as 32-bit lanes, for picking branch metrics eight states at a time.
struct WideTrellis {
    std::array<std::int32_t, kCodeStates> outputs0{};
    std::array<std::int32_t, kCodeStates> outputs1{};
};

constexpr WideTrellis BuildWideTrellis() {
    WideTrellis w;
    for (std::size_t n = 0; n < kCodeStates; ++n) {
        w.outputs0[n] = kTrellis.outputs0[n];
        w.outputs1[n] = kTrellis.outputs1[n];
    }
    return w;
}

alignas(32) constexpr WideTrellis kWideTrellis = BuildWideTrellis();

// Eight states at a time, each lane doing the baseline's additions and comparison.
[[gnu::target("avx2")]] void StepAvx2(ViterbiDecoder& v, const BranchMetrics& b) {
    // Each lane's pair index, 0..3, selects its branch metric from these eight floats through
    // permutevar8x32.
    const __m256 bm = _mm256_setr_ps(b.bm[0], b.bm[1], b.bm[2], b.bm[3], b.bm[0], b.bm[1], b.bm[2], b.bm[3]);
    // Even and odd metrics: the two predecessors 2 (n mod 32) and 2 (n mod 32) + 1.
    __m256 even[4], odd[4];
    for (int i = 0; i < 4; ++i) {
        const __m256 lo = _mm256_loadu_ps(v.metric.data() + 16 * i);
        const __m256 hi = _mm256_loadu_ps(v.metric.data() + 16 * i + 8);
        // shuffle_ps gives m0,m2,m8,m10 | m4,m6,m12,m14, and the 64-bit permute reorders that to
        // m0,m2,...,m14, so even[i] holds metric[16i + 2k] for k = 0..7.
        even[i] = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
        odd[i] = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
    }
    alignas(32) std::array<float, kCodeStates> next;
    std::uint64_t decided = 0;
    for (int g = 0; g < kCodeStates / 8; ++g) {
        const auto at = static_cast<std::size_t>(8 * g);
        const __m256i i0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kWideTrellis.outputs0.data() + at));
        const __m256i i1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kWideTrellis.outputs1.data() + at));
        // States 8g..8g+7 have n mod 32 = 8(g mod 4) + lane, so their predecessors are exactly
        // block g mod 4; groups 4..7 reuse blocks 0..3.
        const __m256 c0 = _mm256_add_ps(even[g % 4], _mm256_permutevar8x32_ps(bm, i0));
        const __m256 c1 = _mm256_add_ps(odd[g % 4], _mm256_permutevar8x32_ps(bm, i1));
        // The ordered greater-than is false on equal values, so a tie takes c1 just as the
        // baseline's strict comparison does.
        const __m256 first = _mm256_cmp_ps(c0, c1, _CMP_GT_OQ);
        _mm256_store_ps(next.data() + at, _mm256_blendv_ps(c1, c0, first));
        // A clear mask bit means c1 won, so the inverted eight-bit mask is the baseline's decision
        // bits for these states, shifted to bit 8g.
        const auto lost = static_cast<std::uint64_t>(~_mm256_movemask_ps(first) & 0xff);
        decided |= lost << at;
    }
    v.metric = next;
    v.decisions[static_cast<std::size_t>(v.steps)] = decided;
}
#endif

using StepKernel = void (*)(ViterbiDecoder&, const BranchMetrics&);

// Returns the baseline kernel whenever AVX2 is not requested, not compiled in, or not supported by
// the processor.
StepKernel StepFor(SimdPath path) {
#if defined(KAVRIK_X86_KERNELS)
    if (path == SimdPath::Avx2 && SimdPathAvailable(path)) return StepAvx2;
#endif
    (void)path;
    return StepBaseline;
}

}  // namespace

void ViterbiStep(ViterbiDecoder& v, float s1, float s2) {
    // The kernel is picked on the first call and kept for the life of the process.
    static const StepKernel step = StepFor(ChosenSimdPath());
    // Steps past the survivor memory are dropped without being counted, so steps never exceeds
    // kMaxViterbiSteps and decisions stays in range.
    if (v.steps >= kMaxViterbiSteps) return;
    step(v, Branches(s1, s2));
    ++v.steps;
}

void ViterbiStepOn(SimdPath path, ViterbiDecoder& v, float s1, float s2) {
    if (v.steps >= kMaxViterbiSteps) return;
    StepFor(path)(v, Branches(s1, s2));
    ++v.steps;
}

int ViterbiTraceback(ViterbiDecoder& v, std::span<std::uint8_t> bits) {
    // Bits beyond bits.size() are not written, but the walk still runs over every step, because
    // earlier bits depend on the later survivors.
    const int count = std::min<int>(v.steps, static_cast<int>(bits.size()));
    unsigned state = 0;
    for (int t = v.steps - 1; t >= 0; --t) {
        // The input bit of step t is bit 5 of the state reached at that step.
        if (t < count) bits[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>((state >> 5) & 1u);
        const unsigned winner = static_cast<unsigned>((v.decisions[static_cast<std::size_t>(t)] >> state) & 1u);
        // Moves to the surviving predecessor; for example, state 37 with winner 1 goes to state
        // 11.
        state = 2u * (state % 32u) + winner;
    }
    v.steps = 0;
    return count;
}

}  // namespace kavrik::modem
