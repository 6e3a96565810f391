// Which instruction set the modem's hot kernels run on. One binary carries a baseline path
// (plain C++ for the build's target: SSE2 on x86-64, NEON on arm64) and, on x86-64, AVX2
// kernels; the best one the processor has is chosen once. The arithmetic is the same on both:
// no kernel's sums change order and no product is fused, so the exact receiver decides the
// same symbols on either. The AVX2 kernels are compiled without FMA on purpose: with it, GCC
// turns a complex product into a fused multiply-add-subtract even under -ffp-contract=off.
#pragma once

// The AVX2 kernels exist only where the compiler targets x86-64; KAVRIK_PLAIN_ONLY builds
// the plain path alone there too (how the other architectures' build is checked here).
#if defined(__x86_64__) && !defined(KAVRIK_PLAIN_ONLY)
#define KAVRIK_X86_KERNELS 1
#endif

namespace kavrik::modem {

enum class SimdPath { Baseline, Avx2 };

// Whether this processor (and this build) can run the path.
bool SimdPathAvailable(SimdPath path);

// The path the modem uses: the fastest available, fixed for the life of the process.
SimdPath ChosenSimdPath();

const char* SimdPathName(SimdPath path);

}  // namespace kavrik::modem
