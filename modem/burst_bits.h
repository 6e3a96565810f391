// The last step of every receive pass: a burst's soft values, in decoding order, through the
// Viterbi decoder, and the decoded bits packed into the bytes handed over. How many values make
// a step and how many steps and bytes a burst has come from its mode (kBurstModes). Soft values
// are positive for bit 0; bits are packed least significant first; an incomplete last byte is
// dropped. Pure; the caller owns the decoder and the buffers.
#pragma once

#include <cstdint>
#include <span>

#include "modem/burst_mode.h"
#include "modem/viterbi.h"

namespace kavrik::modem {

// Bytes of `bits` (count of them), least significant bit first.
void PackBits(std::span<const std::uint8_t> bits, std::span<std::uint8_t> bytes, int count);

// Decodes one burst of `mode` from `next()`, which yields the soft values in decoding order
// (at 300 bps the two copies of each coded bit in turn; they are summed). Writes
// mode.viterbiSteps bits and mode.bytes bytes and returns mode.bytes.
template <typename NextSoftValue>
int DecodeBurstBits(const BurstMode& mode, NextSoftValue&& next, ViterbiDecoder& viterbi, std::span<std::uint8_t> bits,
                    std::span<std::uint8_t> bytes) {
    ViterbiReset(viterbi);
    for (int i = 0; i < mode.viterbiSteps; ++i) {
        // Summed one copy after the other, never reordered: the exact receiver's decisions
        // depend on the float sums.
        float s1 = next();
        for (int copy = 1; copy < mode.repetition; ++copy) s1 = s1 + next();
        float s2 = next();
        for (int copy = 1; copy < mode.repetition; ++copy) s2 = s2 + next();
        ViterbiStep(viterbi, s1, s2);
    }
    ViterbiTraceback(viterbi, bits);
    PackBits(bits, bytes, mode.bytes);
    return mode.bytes;
}

}  // namespace kavrik::modem
