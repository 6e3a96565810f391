// Eight floats, one a lane: the compiler's generic vectors, which every target lowers to its own
// vector unit (two SSE2 or NEON registers on the baseline builds) with the same lane-wise IEEE
// arithmetic as scalar code. A kernel written on them gives every lane the bits the scalar
// operations would, on every path. The helpers are always inlined, so no such vector crosses a
// call: the warning that passing one would need AVX on x86-64 does not apply.
#pragma once

#include <cstring>

namespace kavrik::modem {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

inline constexpr int kLanes = 8;
using Lanes = float __attribute__((vector_size(4 * kLanes)));

[[gnu::always_inline]] inline Lanes LoadLanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void StoreLanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// x in every lane, built in registers (a scalar mixed into vector arithmetic may go through
// memory, where the narrow store cannot forward to the wide load).
[[gnu::always_inline]] inline Lanes Splat(float x) { return Lanes{x, x, x, x, x, x, x, x}; }

#pragma GCC diagnostic pop

}  // namespace kavrik::modem
