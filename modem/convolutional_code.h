// The rate-1/2, constraint-length-7 convolutional code of HFDL.
//
// A state is the last six input bits, newest in bit 5. For input bit b entering state p the
// register is r = b*64 + p (newest bit in bit 6); the two coded bits are the parities of
// r & 0x5B and r & 0x79 (octal 133 and 171, newest bit first), and the next state is
// (p >> 1) + 32*b.
#pragma once

#include <bit>
#include <cstdint>

namespace kavrik::modem {

inline constexpr int kCodeStates = 64;
inline constexpr unsigned kPolynomial1 = 0x5B;
inline constexpr unsigned kPolynomial2 = 0x79;

struct CodedPair {
    int first;
    int second;
};

constexpr CodedPair EncodeBit(unsigned state, unsigned bit) {
    const unsigned r = bit * 64u + state;
    return {std::popcount(r & kPolynomial1) & 1, std::popcount(r & kPolynomial2) & 1};
}

constexpr unsigned NextState(unsigned state, unsigned bit) { return (state >> 1) + 32u * bit; }

}  // namespace kavrik::modem
