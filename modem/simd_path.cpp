/*
 * Reports which kernel paths this build and processor support, and fixes the choice once per
 * process through a function-local static.
 */
#include "modem/simd_path.h"

namespace kavrik::modem {

bool SimdPathAvailable(SimdPath path) {
    if (path == SimdPath::Baseline) return true;
#if defined(KAVRIK_X86_KERNELS)
    // This queries the running processor, not the build's target.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

SimdPath ChosenSimdPath() {
    static const SimdPath chosen = SimdPathAvailable(SimdPath::Avx2) ? SimdPath::Avx2 : SimdPath::Baseline;
    return chosen;
}

const char* SimdPathName(SimdPath path) { return path == SimdPath::Avx2 ? "avx2" : "baseline"; }

}  // namespace kavrik::modem
