#include "modem/viterbi.h"

#include <algorithm>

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
    v.metric[0] = 0.1f;
    v.steps = 0;
}

void ViterbiStep(ViterbiDecoder& v, float s1, float s2) {
    if (v.steps >= kMaxViterbiSteps) return;
    // Branch metric for coded bits (o1, o2): agreement of each soft value with its bit.
    const float zero1 = std::max(s1, 0.0f), one1 = std::max(-s1, 0.0f);
    const float zero2 = std::max(s2, 0.0f), one2 = std::max(-s2, 0.0f);
    const float bm[4] = {zero1 + zero2, zero1 + one2, one1 + zero2, one1 + one2};

    std::array<float, kCodeStates> next;
    std::uint64_t decided = 0;
    for (int n = 0; n < kCodeStates; ++n) {
        const int p0 = 2 * (n % 32);
        const float c0 = v.metric[static_cast<std::size_t>(p0)] + bm[kTrellis.outputs0[static_cast<std::size_t>(n)]];
        const float c1 = v.metric[static_cast<std::size_t>(p0 + 1)] + bm[kTrellis.outputs1[static_cast<std::size_t>(n)]];
        // The earlier predecessor wins only when strictly better.
        if (c0 > c1) {
            next[static_cast<std::size_t>(n)] = c0;
        } else {
            next[static_cast<std::size_t>(n)] = c1;
            decided |= std::uint64_t{1} << n;
        }
    }
    v.metric = next;
    v.decisions[static_cast<std::size_t>(v.steps)] = decided;
    ++v.steps;
}

int ViterbiTraceback(ViterbiDecoder& v, std::span<std::uint8_t> bits) {
    const int count = std::min<int>(v.steps, static_cast<int>(bits.size()));
    unsigned state = 0;
    for (int t = v.steps - 1; t >= 0; --t) {
        if (t < count) bits[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>((state >> 5) & 1u);
        const unsigned winner = static_cast<unsigned>((v.decisions[static_cast<std::size_t>(t)] >> state) & 1u);
        state = 2u * (state % 32u) + winner;
    }
    v.steps = 0;
    return count;
}

}  // namespace kavrik::modem
