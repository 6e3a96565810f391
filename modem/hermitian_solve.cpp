#include "modem/hermitian_solve.h"

#include <array>
#include <cstring>

#include "modem/lanes.h"

// The lane kernels below pass vectors between inlined helpers and templates, never across a
// real call: the warning that doing so without AVX changes the ABI does not apply, and template
// instances are made at the end of the file, so it is off for all of it.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kavrik::modem {

bool HermitianFactor(Cf* a, int n) {
    if (n < 1 || n > kMaxHermitianOrder) return false;
    const auto at = [&](int r, int c) -> Cf& { return a[r * n + c]; };
    // Row k of U from rows 0..k-1: A[k][c] = sum over m <= k of conj(U[m][k]) D[m] U[m][c].
    for (int k = 0; k < n; ++k) {
        float d = at(k, k).re;
        for (int m = 0; m < k; ++m) d -= at(m, m).re * Norm(at(m, k));
        if (!(d > 0.0f)) return false;
        at(k, k) = {d, 0.0f};
        for (int c = k + 1; c < n; ++c) {
            Cf s = at(k, c);
            for (int m = 0; m < k; ++m) s = s - at(m, m).re * (Conj(at(m, k)) * at(m, c));
            at(k, c) = (1.0f / d) * s;
        }
    }
    return true;
}

void HermitianSolveFactored(const Cf* factors, int n, Cf* b) {
    const auto at = [&](int r, int c) { return factors[r * n + c]; };
    // U^H z = b, then D w = z, then U x = w.
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < k; ++m) b[k] = b[k] - Conj(at(m, k)) * b[m];
    for (int k = 0; k < n; ++k) b[k] = (1.0f / at(k, k).re) * b[k];
    for (int k = n - 1; k >= 0; --k)
        for (int c = k + 1; c < n; ++c) b[k] = b[k] - at(k, c) * b[c];
}

bool HermitianSolve(Cf* a, int n, Cf* b) {
    if (!HermitianFactor(a, n)) return false;
    HermitianSolveFactored(a, n, b);
    return true;
}

namespace {

// One complex value per lane. Copied whole, GCC moves such a struct in 16-byte pieces, and a
// 32-byte load of it right after cannot take them from the store buffer: the kernels move its
// members, never the struct.
struct ComplexLanes {
    Lanes re;
    Lanes im;
};

// A factor's parts: one shared by every lane, or one a lane.
[[gnu::always_inline]] inline Lanes Re(Cf v) { return Splat(v.re); }
[[gnu::always_inline]] inline Lanes Im(Cf v) { return Splat(v.im); }
[[gnu::always_inline]] inline const Lanes& Re(const ComplexLanes& v) { return v.re; }
[[gnu::always_inline]] inline const Lanes& Im(const ComplexLanes& v) { return v.im; }

// HermitianSolveFactored's three steps, lane by lane: at(r, c) gives the factors' element, Cf
// (the same factors in every lane) or ComplexLanes. Each expression is the scalar one's,
// Conj(u) * b written out with u's imaginary part negated as Conj does.
template <typename At>
[[gnu::always_inline]] inline void SubstituteLanes(At at, int n, ComplexLanes* b) {
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < k; ++m) {
            const auto& u = at(m, k);
            const Lanes uRe = Re(u);
            const Lanes uIm = -Im(u);
            const Lanes re = uRe * b[m].re - uIm * b[m].im;
            const Lanes im = uRe * b[m].im + uIm * b[m].re;
            b[k].re = b[k].re - re;
            b[k].im = b[k].im - im;
        }
    for (int k = 0; k < n; ++k) {
        const Lanes scale = Splat(1.0f) / Re(at(k, k));
        b[k].re = scale * b[k].re;
        b[k].im = scale * b[k].im;
    }
    for (int k = n - 1; k >= 0; --k)
        for (int c = k + 1; c < n; ++c) {
            const auto& u = at(k, c);
            const Lanes uRe = Re(u);
            const Lanes uIm = Im(u);
            const Lanes re = uRe * b[c].re - uIm * b[c].im;
            const Lanes im = uRe * b[c].im + uIm * b[c].re;
            b[k].re = b[k].re - re;
            b[k].im = b[k].im - im;
        }
}

// Element i of every system into its lane, built in registers; lanes past count repeat
// system 0, so that they compute something harmless.
template <typename Element>
[[gnu::always_inline]] inline void Gather(ComplexLanes& out, Element element, int count) {
    Cf v[kLanes];
    for (int l = 0; l < kLanes; ++l) v[l] = element(l < count ? l : 0);
    out.re = Lanes{v[0].re, v[1].re, v[2].re, v[3].re, v[4].re, v[5].re, v[6].re, v[7].re};
    out.im = Lanes{v[0].im, v[1].im, v[2].im, v[3].im, v[4].im, v[5].im, v[6].im, v[7].im};
}

// Lane l of x into b[l], for the lanes of `lanes` below count.
void Scatter(const ComplexLanes* x, int n, Cf* const* b, int count, unsigned lanes) {
    for (int k = 0; k < n; ++k) {
        float re[kLanes], im[kLanes];
        StoreLanes(re, x[k].re);
        StoreLanes(im, x[k].im);
        for (int l = 0; l < count; ++l)
            if ((lanes >> l) & 1u) b[l][k] = {re[l], im[l]};
    }
}

// The lane kernels' bodies, compiled once for every instruction-set path below.
[[gnu::always_inline]] inline unsigned SolveLanes(const Cf* const* a, int n, Cf* const* b, int count) {
    // HermitianFactor's steps, lane by lane, into u (upper triangle, D on the diagonal).
    std::array<ComplexLanes, kMaxHermitianOrder * kMaxHermitianOrder> u;
    const auto at = [&](int r, int c) -> ComplexLanes& { return u[static_cast<std::size_t>(r * n + c)]; };
    for (int r = 0; r < n; ++r)
        for (int c = r; c < n; ++c)
            Gather(
                at(r, c), [&](int l) { return a[l][r * n + c]; }, count);
    using Mask = int __attribute__((vector_size(4 * kLanes)));
    Mask positive = Mask{} == 0;  // every lane set
    for (int k = 0; k < n; ++k) {
        Lanes d = at(k, k).re;
        for (int m = 0; m < k; ++m) {
            const ComplexLanes& v = at(m, k);
            d = d - at(m, m).re * (v.re * v.re + v.im * v.im);
        }
        positive &= d > Lanes{};
        at(k, k).re = d;
        at(k, k).im = Lanes{};
        const Lanes inverse = Splat(1.0f) / d;
        for (int c = k + 1; c < n; ++c) {
            Lanes sRe = at(k, c).re, sIm = at(k, c).im;
            for (int m = 0; m < k; ++m) {
                const ComplexLanes& v = at(m, k);
                const ComplexLanes& w = at(m, c);
                const Lanes vIm = -v.im;
                const Lanes tRe = v.re * w.re - vIm * w.im;
                const Lanes tIm = v.re * w.im + vIm * w.re;
                const Lanes dm = at(m, m).re;
                sRe = sRe - dm * tRe;
                sIm = sIm - dm * tIm;
            }
            at(k, c).re = inverse * sRe;
            at(k, c).im = inverse * sIm;
        }
    }
    int solvedLanes[kLanes];
    std::memcpy(solvedLanes, &positive, sizeof solvedLanes);
    unsigned solved = 0;
    for (int l = 0; l < count; ++l)
        if (solvedLanes[l] != 0) solved |= 1u << l;

    std::array<ComplexLanes, kMaxHermitianOrder> x;
    for (int k = 0; k < n; ++k)
        Gather(
            x[static_cast<std::size_t>(k)], [&](int l) { return b[l][k]; }, count);
    SubstituteLanes([&](int r, int c) -> const ComplexLanes& { return at(r, c); }, n, x.data());
    Scatter(x.data(), n, b, count, solved);
    return solved;
}

[[gnu::always_inline]] inline void SolveFactoredLanes(const Cf* factors, int n, Cf* const* b, int count) {
    std::array<ComplexLanes, kMaxHermitianOrder> x;
    for (int k = 0; k < n; ++k)
        Gather(
            x[static_cast<std::size_t>(k)], [&](int l) { return b[l][k]; }, count);
    SubstituteLanes([&](int r, int c) { return factors[r * n + c]; }, n, x.data());
    Scatter(x.data(), n, b, count, ~0u);
}

struct LaneKernels {
    unsigned (*solve)(const Cf* const*, int, Cf* const*, int);
    void (*solveFactored)(const Cf*, int, Cf* const*, int);
};

unsigned SolveLanesBaseline(const Cf* const* a, int n, Cf* const* b, int count) { return SolveLanes(a, n, b, count); }
void SolveFactoredLanesBaseline(const Cf* factors, int n, Cf* const* b, int count) { SolveFactoredLanes(factors, n, b, count); }

#if defined(KAVRIK_X86_KERNELS)
// The same operations on whole 256-bit registers: the generic vectors compile to one AVX
// instruction each instead of two SSE ones, with the same IEEE results.
[[gnu::target("avx2")]] unsigned SolveLanesAvx2(const Cf* const* a, int n, Cf* const* b, int count) {
    return SolveLanes(a, n, b, count);
}
[[gnu::target("avx2")]] void SolveFactoredLanesAvx2(const Cf* factors, int n, Cf* const* b, int count) {
    SolveFactoredLanes(factors, n, b, count);
}
#endif

LaneKernels LaneKernelsFor(SimdPath path) {
#if defined(KAVRIK_X86_KERNELS)
    if (path == SimdPath::Avx2 && SimdPathAvailable(path)) return {SolveLanesAvx2, SolveFactoredLanesAvx2};
#endif
    (void)path;
    return {SolveLanesBaseline, SolveFactoredLanesBaseline};
}

const LaneKernels& ChosenLaneKernels() {
    static const LaneKernels kernels = LaneKernelsFor(ChosenSimdPath());
    return kernels;
}

bool LanesInRange(int n, int count) { return n >= 1 && n <= kMaxHermitianOrder && count >= 1 && count <= kLanes; }

}  // namespace

unsigned HermitianSolveLanes(const Cf* const* a, int n, Cf* const* b, int count) {
    return LanesInRange(n, count) ? ChosenLaneKernels().solve(a, n, b, count) : 0;
}

unsigned HermitianSolveLanesOn(SimdPath path, const Cf* const* a, int n, Cf* const* b, int count) {
    return LanesInRange(n, count) ? LaneKernelsFor(path).solve(a, n, b, count) : 0;
}

void HermitianSolveFactoredLanes(const Cf* factors, int n, Cf* const* b, int count) {
    if (LanesInRange(n, count)) ChosenLaneKernels().solveFactored(factors, n, b, count);
}

void HermitianSolveFactoredLanesOn(SimdPath path, const Cf* factors, int n, Cf* const* b, int count) {
    if (LanesInRange(n, count)) LaneKernelsFor(path).solveFactored(factors, n, b, count);
}

}  // namespace kavrik::modem
