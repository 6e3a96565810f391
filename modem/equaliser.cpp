#include "modem/equaliser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(KAVRIK_X86_KERNELS)
#include <immintrin.h>
#endif

#include "modem/demapper.h"
#include "modem/lanes.h"

namespace kavrik::modem {

void EqualiserReset(Equaliser& eq) {
    eq.weights.fill({});
    eq.diag.fill(1.0f);
    for (auto& column : eq.upperRe) column.fill(0.0f);
    for (auto& column : eq.upperIm) column.fill(0.0f);
    eq.forget = 0.008f;
    eq.noise = 0.01f;
}

namespace {

inline constexpr int kRowBlocks = kEqualiserVectorTaps / 8;  // blocks of eight taps

// The plain path's sums run on the generic vectors of modem/lanes.h (helpers always inlined,
// so the warning about passing them without AVX does not apply).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The dot products of the update and the output are summed in the order a vector unit takes
// them without moving anything across lanes: eight partial sums, lane l adding taps l, l + 8,
// ... (the blocks of eight in order), then the lanes added pairwise. Every path sums in this
// order, so all of them give the same bits.
[[gnu::always_inline]] inline float SumLanes(Lanes l) {
    return ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
}

// f = U^H u (conjugated): f[c] = conj(u[c]) + the sum over r < c of conj(u[r]) U[r][c], in lane
// order. Rows at and below the diagonal, and the padding past the last tap, hold zeros and are
// added as they are.
[[gnu::always_inline]] inline void ProjectPlain(Equaliser& eq) {
    for (int c = 0; c < kEqualiserTaps; ++c) {
        eq.conjRe[static_cast<std::size_t>(c)] = eq.input[static_cast<std::size_t>(c)].re;
        eq.conjIm[static_cast<std::size_t>(c)] = -eq.input[static_cast<std::size_t>(c)].im;
    }
    Lanes ur[kRowBlocks], ui[kRowBlocks];
    for (int b = 0; b < kRowBlocks; ++b) {
        ur[b] = LoadLanes(eq.conjRe.data() + 8 * b);
        ui[b] = LoadLanes(eq.conjIm.data() + 8 * b);
    }
    for (int c = 0; c < kEqualiserTaps; ++c) {
        const float* colRe = eq.upperRe[static_cast<std::size_t>(c)].data();
        const float* colIm = eq.upperIm[static_cast<std::size_t>(c)].data();
        Lanes sumRe{}, sumIm{};
        const int blocks = (c + 7) / 8;  // the blocks holding a row above the diagonal
        for (int b = 0; b < blocks; ++b) {
            const Lanes vr = LoadLanes(colRe + 8 * b);
            const Lanes vi = LoadLanes(colIm + 8 * b);
            const Lanes termRe = ur[b] * vr - ui[b] * vi;
            const Lanes termIm = ur[b] * vi + ui[b] * vr;
            sumRe = b == 0 ? termRe : sumRe + termRe;
            sumIm = b == 0 ? termIm : sumIm + termIm;
        }
        eq.fRe[static_cast<std::size_t>(c)] = eq.conjRe[static_cast<std::size_t>(c)] + SumLanes(sumRe);
        eq.fIm[static_cast<std::size_t>(c)] = eq.conjIm[static_cast<std::size_t>(c)] + SumLanes(sumIm);
    }
}

// y = the sum of weights[k] input[k], in the projection's order: eight lane sums over the taps'
// blocks of eight (the padding past the last tap counting zero), added pairwise.
[[gnu::always_inline]] inline Cf OutputPlain(const Equaliser& eq) {
    float part[4][kEqualiserVectorTaps] = {};  // weights re, im, input re, im
    for (int k = 0; k < kEqualiserTaps; ++k) {
        part[0][k] = eq.weights[static_cast<std::size_t>(k)].re;
        part[1][k] = eq.weights[static_cast<std::size_t>(k)].im;
        part[2][k] = eq.input[static_cast<std::size_t>(k)].re;
        part[3][k] = eq.input[static_cast<std::size_t>(k)].im;
    }
    Lanes sumRe{}, sumIm{};
    for (int b = 0; b < kRowBlocks; ++b) {
        const Lanes wr = LoadLanes(part[0] + 8 * b), wi = LoadLanes(part[1] + 8 * b);
        const Lanes xr = LoadLanes(part[2] + 8 * b), xi = LoadLanes(part[3] + 8 * b);
        const Lanes termRe = wr * xr - wi * xi;
        const Lanes termIm = wr * xi + wi * xr;
        sumRe = b == 0 ? termRe : sumRe + termRe;
        sumIm = b == 0 ? termIm : sumIm + termIm;
    }
    return {SumLanes(sumRe), SumLanes(sumIm)};
}
#pragma GCC diagnostic pop

// Column k of U against the gains of the rows above it; every j uses the values from before
// this column's update.
[[gnu::always_inline]] inline void UpdateColumnPlain(float* colRe, float* colIm, float* gRe, float* gIm, int k, Cf lambda,
                                                     float gkRe, float gkIm) {
    for (int j = 0; j < k; ++j) {
        const float uRe = colRe[j];
        const float uIm = colIm[j];
        const float gjRe = gRe[j];
        const float gjIm = gIm[j];
        colRe[j] = uRe + (lambda.re * gjRe + lambda.im * gjIm);
        colIm[j] = uIm + (lambda.im * gjRe - lambda.re * gjIm);
        gRe[j] = gjRe + (uRe * gkRe + uIm * gkIm);
        gIm[j] = gjIm + (uRe * gkIm - uIm * gkRe);
    }
}

// The unscaled gains D f and the running sums alpha of the update, from the projection f that
// the path has just made (the vector path does the same per lane).
[[gnu::always_inline]] inline void GainsAndSums(Equaliser& eq) {
    constexpr int n = kEqualiserTaps;
    const auto& d = eq.diag;
    const float* fRe = eq.fRe.data();
    const float* fIm = eq.fIm.data();
    float* alpha = eq.alpha.data();
    for (int k = 0; k < n; ++k) {
        eq.gainRe[static_cast<std::size_t>(k)] = d[static_cast<std::size_t>(k)] * fRe[k];
        eq.gainIm[static_cast<std::size_t>(k)] = d[static_cast<std::size_t>(k)] * fIm[k];
    }
    alpha[0] = eq.noise + d[0] * Norm(Cf{fRe[0], fIm[0]});
    for (int k = 1; k < n; ++k) alpha[k] = alpha[k - 1] + d[static_cast<std::size_t>(k)] * Norm(Cf{fRe[k], fIm[k]});
}

// What an update takes besides f and alpha: D's growth, the term t added to every running sum
// (alpha plus t is the sum the column loop divides by), and the weights' step along the gains.
struct UpdateTerms {
    float grow;
    float t;
    float scale;  // the last column's: 1 / (t + alpha[29])
    Cf step;
};

// One update: D grows by 1 + forget, t is forget times the whole sum, and the weights step by
// the error at the last column's scale.
UpdateTerms SingleUpdate(const Equaliser& eq, Cf error) {
    const float last = eq.alpha[kEqualiserTaps - 1];
    const float t = eq.forget * last;
    const float scale = 1.0f / (t + last);
    return {1.0f + eq.forget, t, scale, {scale * error.re, scale * error.im}};
}

// `passes` updates in a row with the same input, each with the error its predecessor left,
// folded into one. With P = U D U^H and s = u^H P u, an update takes P to
// (1 + forget) P - (P u)(P u)^H / (noise + s), which moves P u and s only by scalars. So the
// passes together take P to G (P - (P u)(P u)^H / (noise + t + s)) and the weights along the
// same gains as one update, and the output by the weights' step times s: scalars that follow
// from s alone, worked out here in double precision. Equal to the passes in exact arithmetic,
// at the price of one.
UpdateTerms RepeatedUpdate(const Equaliser& eq, Cf error, int passes) {
    const float last = eq.alpha[kEqualiserTaps - 1];
    const double noise = eq.noise;
    const double s = static_cast<double>(last) - noise;
    const double grow = 1.0 + static_cast<double>(eq.forget);
    // After k passes P = g P0 - (bn / bd) (P0 u)(P0 u)^H, so P u = (cn / bd) P0 u with
    // cn = g bd - bn s; bn and bd are kept apart so that the chain from pass to pass holds no
    // division. Each pass's own gain, cn / (grow m), is off that chain.
    double g = 1.0, bn = 0.0, bd = 1.0, stepRe = 0.0, stepIm = 0.0;
    for (int k = 0; k < passes; ++k) {
        const double cn = g * bd - bn * s;
        const double m = noise * bd + cn * s;  // the pass's noise + u^H P u, times bd
        const double gain = cn / (grow * m);
        stepRe += gain * (error.re - stepRe * s);
        stepIm += gain * (error.im - stepIm * s);
        bn = grow * bn * m + cn * cn;
        bd *= m;
        g *= grow;
        // Only the ratio counts: kept in range (by powers of two, exactly) for long runs of passes.
        if (bd > 0x1p332) {
            bn *= 0x1p-332;
            bd *= 0x1p-332;
        } else if (bd < 0x1p-332) {
            bn *= 0x1p332;
            bd *= 0x1p332;
        }
    }
    const float t = static_cast<float>(g * bd / bn - s - noise);
    return {static_cast<float>(g), t, 1.0f / (t + last), {static_cast<float>(stepRe), static_cast<float>(stepIm)}};
}

UpdateTerms TermsOf(const Equaliser& eq, Cf error, int passes) {
    return passes > 1 ? RepeatedUpdate(eq, error, passes) : SingleUpdate(eq, error);
}

// The scalars the column loop runs on: D's growth, the forgetting term and the scale of the
// column before (the vector path computes them for every column at once, the same per lane).
struct ColumnScales {
    float grow;
    float t;
    float scale;
};

// Before the loop: the scales, and D's first element (column 0 has nothing above it).
[[gnu::always_inline]] inline ColumnScales FirstColumn(Equaliser& eq, const UpdateTerms& terms) {
    const float* alpha = eq.alpha.data();
    ColumnScales s{terms.grow, terms.t, 0.0f};
    s.scale = 1.0f / (s.t + alpha[0]);
    eq.diag[0] = eq.diag[0] * s.grow * (s.t + eq.noise) * s.scale;
    return s;
}

// Column k: D's element k, and the lambda its rows take; the scale moves on to column k's.
[[gnu::always_inline]] inline Cf NextColumn(Equaliser& eq, int k, ColumnScales& s) {
    const float* alpha = eq.alpha.data();
    const float previous = s.scale;
    s.scale = 1.0f / (s.t + alpha[k]);
    const Cf lambda{-eq.fRe[static_cast<std::size_t>(k)] * previous, -eq.fIm[static_cast<std::size_t>(k)] * previous};
    auto& d = eq.diag[static_cast<std::size_t>(k)];
    d = d * s.grow * (alpha[k - 1] + s.t) * s.scale;
    return lambda;
}

// After the loop: the weights move along the gains.
[[gnu::always_inline]] inline void UpdateWeights(Equaliser& eq, const UpdateTerms& terms) {
    eq.gainScale = terms.scale;
    for (int k = 0; k < kEqualiserTaps; ++k)
        eq.weights[static_cast<std::size_t>(k)] +=
            terms.step * Cf{eq.gainRe[static_cast<std::size_t>(k)], eq.gainIm[static_cast<std::size_t>(k)]};
}

void AdaptBaseline(Equaliser& eq, Cf error, int passes) {
    ProjectPlain(eq);
    GainsAndSums(eq);
    const UpdateTerms terms = TermsOf(eq, error, passes);
    ColumnScales s = FirstColumn(eq, terms);
    float* gRe = eq.gainRe.data();
    float* gIm = eq.gainIm.data();
    for (int k = 1; k < kEqualiserTaps; ++k) {
        const Cf lambda = NextColumn(eq, k, s);
        UpdateColumnPlain(eq.upperRe[static_cast<std::size_t>(k)].data(), eq.upperIm[static_cast<std::size_t>(k)].data(), gRe,
                          gIm, k, lambda, gRe[k], gIm[k]);
    }
    UpdateWeights(eq, terms);
}

#if defined(KAVRIK_X86_KERNELS)
// The same arithmetic eight lanes at a time: every lane does the plain code's operations on
// its own element in the same order, so the results are the same bit for bit.

[[gnu::target("avx2")]] inline __m256i TailMask(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight complex values' floats from p split into their real and imaginary parts.
[[gnu::target("avx2")]] inline void SplitParts(const float* p, __m256& re, __m256& im) {
    const __m256 lo = _mm256_loadu_ps(p);
    const __m256 hi = _mm256_loadu_ps(p + 8);
    re = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, 0x88)), 0xD8));
    im = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, 0xDD)), 0xD8));
}

[[gnu::target("avx2")]] Cf OutputAvx2(const Equaliser& eq) {
    const float* w = &eq.weights[0].re;
    const float* x = &eq.input[0].re;
    const __m256 lastRows = _mm256_castsi256_ps(TailMask(kEqualiserTaps - 8 * (kRowBlocks - 1)));
    __m256 sumRe = _mm256_setzero_ps(), sumIm = _mm256_setzero_ps();
    for (int b = 0; b < kRowBlocks; ++b) {
        // The last block's floats run on into the next arrays, inside the struct: masked to zero.
        __m256 wr, wi, xr, xi;
        SplitParts(w + 16 * b, wr, wi);
        SplitParts(x + 16 * b, xr, xi);
        if (b == kRowBlocks - 1) {
            wr = _mm256_and_ps(wr, lastRows);
            wi = _mm256_and_ps(wi, lastRows);
            xr = _mm256_and_ps(xr, lastRows);
            xi = _mm256_and_ps(xi, lastRows);
        }
        const __m256 termRe = _mm256_sub_ps(_mm256_mul_ps(wr, xr), _mm256_mul_ps(wi, xi));
        const __m256 termIm = _mm256_add_ps(_mm256_mul_ps(wr, xi), _mm256_mul_ps(wi, xr));
        sumRe = b == 0 ? termRe : _mm256_add_ps(sumRe, termRe);
        sumIm = b == 0 ? termIm : _mm256_add_ps(sumIm, termIm);
    }
    // Pairs, then pairs of pairs, then the two halves: re and im side by side in lanes 0 and 1.
    const __m256 pairs = _mm256_hadd_ps(sumRe, sumIm);
    const __m256 quads = _mm256_hadd_ps(pairs, pairs);
    const __m128 sum = _mm_add_ps(_mm256_castps256_ps128(quads), _mm256_extractf128_ps(quads, 1));
    return {_mm_cvtss_f32(sum), _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, 1))};
}

// conj(u), split into its parts, a block of eight rows a register; the lanes past the last tap
// are zero.
struct ConjRegisters {
    __m256 re[kRowBlocks];
    __m256 im[kRowBlocks];
};

// Column c's eight lane sums of conj(u[r]) U[r][c], in the plain order.
template <int C>
[[gnu::target("avx2"), gnu::always_inline]] inline void ColumnSums(const Equaliser& eq, const ConjRegisters& u, __m256& re,
                                                                   __m256& im) {
    re = _mm256_setzero_ps();
    im = _mm256_setzero_ps();
    if constexpr (C < kEqualiserTaps) {
        constexpr int kBlocks = (C + 7) / 8;
        const float* colRe = eq.upperRe[C].data();
        const float* colIm = eq.upperIm[C].data();
#pragma GCC unroll 4
        for (int b = 0; b < kBlocks; ++b) {
            const __m256 vr = _mm256_load_ps(colRe + 8 * b);
            const __m256 vi = _mm256_load_ps(colIm + 8 * b);
            const __m256 termRe = _mm256_sub_ps(_mm256_mul_ps(u.re[b], vr), _mm256_mul_ps(u.im[b], vi));
            const __m256 termIm = _mm256_add_ps(_mm256_mul_ps(u.re[b], vi), _mm256_mul_ps(u.im[b], vr));
            re = b == 0 ? termRe : _mm256_add_ps(re, termRe);
            im = b == 0 ? termIm : _mm256_add_ps(im, termIm);
        }
    }
}

// Columns C..C+3, their lane sums added pairwise twice: _mm256_hadd_ps(a, b) holds a's pair
// sums in lanes 0, 1, 4, 5 and b's in 2, 3, 6, 7, so the result holds in lane i (and 4 + i)
// column C + i's sum of lanes 0-3 (4-7).
template <int C>
[[gnu::target("avx2"), gnu::always_inline]] inline void FourColumns(const Equaliser& eq, const ConjRegisters& u, __m256& re,
                                                                    __m256& im) {
    __m256 aRe, aIm, bRe, bIm;
    ColumnSums<C + 0>(eq, u, aRe, aIm);
    ColumnSums<C + 1>(eq, u, bRe, bIm);
    const __m256 pairsRe = _mm256_hadd_ps(aRe, bRe), pairsIm = _mm256_hadd_ps(aIm, bIm);
    ColumnSums<C + 2>(eq, u, aRe, aIm);
    ColumnSums<C + 3>(eq, u, bRe, bIm);
    re = _mm256_hadd_ps(pairsRe, _mm256_hadd_ps(aRe, bRe));
    im = _mm256_hadd_ps(pairsIm, _mm256_hadd_ps(aIm, bIm));
}

// Columns Cb..Cb+7 of f: their lane sums added in the plain order, one column per lane.
template <int Cb>
[[gnu::target("avx2"), gnu::always_inline]] inline void ProjectGroup(Equaliser& eq, const ConjRegisters& u) {
    __m256 q0Re, q0Im, q1Re, q1Im;
    FourColumns<Cb>(eq, u, q0Re, q0Im);
    FourColumns<Cb + 4>(eq, u, q1Re, q1Im);
    // q0 holds columns Cb..Cb+3 and q1 the next four: in lanes 0-3 the sums of lanes 0-3, in
    // lanes 4-7 those of lanes 4-7.
    const __m256 sumRe = _mm256_add_ps(_mm256_permute2f128_ps(q0Re, q1Re, 0x20), _mm256_permute2f128_ps(q0Re, q1Re, 0x31));
    const __m256 sumIm = _mm256_add_ps(_mm256_permute2f128_ps(q0Im, q1Im, 0x20), _mm256_permute2f128_ps(q0Im, q1Im, 0x31));
    _mm256_store_ps(eq.fRe.data() + Cb, _mm256_add_ps(u.re[Cb / 8], sumRe));
    _mm256_store_ps(eq.fIm.data() + Cb, _mm256_add_ps(u.im[Cb / 8], sumIm));
}

// f a column at a time, its rows eight to a vector: the columns are contiguous, so nothing is
// transposed, and each column's sums are independent of the others'.
[[gnu::target("avx2")]] inline void ProjectAvx2(Equaliser& eq) {
    const float* in = &eq.input[0].re;
    const __m256 negate = _mm256_set1_ps(-0.0f);
    ConjRegisters u;
    for (int b = 0; b < kRowBlocks; ++b) {
        // Eight samples' floats: the last block's run on into the weights, inside the struct.
        __m256 im;
        SplitParts(in + 16 * b, u.re[b], im);
        u.im[b] = _mm256_xor_ps(im, negate);
    }
    const __m256 lastRows = _mm256_castsi256_ps(TailMask(kEqualiserTaps - 8 * (kRowBlocks - 1)));
    u.re[kRowBlocks - 1] = _mm256_and_ps(u.re[kRowBlocks - 1], lastRows);
    u.im[kRowBlocks - 1] = _mm256_and_ps(u.im[kRowBlocks - 1], lastRows);
    ProjectGroup<0>(eq, u);
    ProjectGroup<8>(eq, u);
    ProjectGroup<16>(eq, u);
    ProjectGroup<24>(eq, u);
}

// What one column's update needs: the column, k, lambda and gain k, broadcast.
struct ColumnStep {
    float* colRe;
    float* colIm;
    int k;
    __m256 lRe, lIm, kRe, kIm;
};

// Rows j..j+7 of the column and their gains (held in registers by the caller). Only the rows
// above k change: a block that reaches k keeps its other lanes, one wholly above it (`Whole`)
// needs no mask, which keeps the blends off the gains' chain from column to column.
template <bool Whole>
[[gnu::target("avx2"), gnu::always_inline]] inline void UpdateRows(const ColumnStep& c, int j, __m256& gjRe, __m256& gjIm) {
    const __m256 uRe = _mm256_loadu_ps(c.colRe + j);
    const __m256 uIm = _mm256_loadu_ps(c.colIm + j);
    const __m256 nRe = _mm256_add_ps(uRe, _mm256_add_ps(_mm256_mul_ps(c.lRe, gjRe), _mm256_mul_ps(c.lIm, gjIm)));
    const __m256 nIm = _mm256_add_ps(uIm, _mm256_sub_ps(_mm256_mul_ps(c.lIm, gjRe), _mm256_mul_ps(c.lRe, gjIm)));
    const __m256 hRe = _mm256_add_ps(gjRe, _mm256_add_ps(_mm256_mul_ps(uRe, c.kRe), _mm256_mul_ps(uIm, c.kIm)));
    const __m256 hIm = _mm256_add_ps(gjIm, _mm256_sub_ps(_mm256_mul_ps(uRe, c.kIm), _mm256_mul_ps(uIm, c.kRe)));
    if constexpr (Whole) {
        _mm256_storeu_ps(c.colRe + j, nRe);
        _mm256_storeu_ps(c.colIm + j, nIm);
        gjRe = hRe;
        gjIm = hIm;
    } else {
        const __m256 keep = _mm256_castsi256_ps(TailMask(c.k - j));
        _mm256_storeu_ps(c.colRe + j, _mm256_blendv_ps(uRe, nRe, keep));
        _mm256_storeu_ps(c.colIm + j, _mm256_blendv_ps(uIm, nIm, keep));
        gjRe = _mm256_blendv_ps(gjRe, hRe, keep);
        gjIm = _mm256_blendv_ps(gjIm, hIm, keep);
    }
}

// The gains D f and the running sums alpha: the products eight at a time, then alpha's chain,
// which is serial in every path.
[[gnu::target("avx2")]] inline void GainsAndSumsAvx2(Equaliser& eq) {
    float* alpha = eq.alpha.data();
    for (int b = 0; b < kRowBlocks; ++b) {
        const __m256 d = _mm256_load_ps(eq.diag.data() + 8 * b);
        const __m256 fr = _mm256_load_ps(eq.fRe.data() + 8 * b);
        const __m256 fi = _mm256_load_ps(eq.fIm.data() + 8 * b);
        _mm256_store_ps(eq.gainRe.data() + 8 * b, _mm256_mul_ps(d, fr));
        _mm256_store_ps(eq.gainIm.data() + 8 * b, _mm256_mul_ps(d, fi));
        _mm256_store_ps(alpha + 8 * b, _mm256_mul_ps(d, _mm256_add_ps(_mm256_mul_ps(fr, fr), _mm256_mul_ps(fi, fi))));
    }
    alpha[0] = eq.noise + alpha[0];
    for (int k = 1; k < kEqualiserTaps; ++k) alpha[k] = alpha[k - 1] + alpha[k];
}

// Lanes moved up by one, lane 0 taken from lane 7 of the block before.
[[gnu::target("avx2")]] inline __m256 FromBefore(__m256 block, __m256 before) {
    const __m256i up = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    return _mm256_blend_ps(_mm256_permutevar8x32_ps(block, up), _mm256_permutevar8x32_ps(before, up), 0x01);
}

// FirstColumn and NextColumn for every column at once: the scales, D and the lambdas.
[[gnu::target("avx2")]] inline void ColumnScalesAvx2(Equaliser& eq, const UpdateTerms& terms) {
    const float* alpha = eq.alpha.data();
    const __m256 grow = _mm256_set1_ps(terms.grow);
    const __m256 tv = _mm256_set1_ps(terms.t);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 negate = _mm256_set1_ps(-0.0f);
    // Column 0's "alpha before it" is the noise term.
    __m256 alphaBefore = _mm256_set1_ps(eq.noise);
    __m256 scaleBefore = _mm256_setzero_ps();
    for (int b = 0; b < kRowBlocks; ++b) {
        const __m256 a = _mm256_load_ps(alpha + 8 * b);
        const __m256 scale = _mm256_div_ps(one, _mm256_add_ps(tv, a));
        const __m256 previousAlpha = FromBefore(a, alphaBefore);
        const __m256 previousScale = FromBefore(scale, scaleBefore);
        float* d = eq.diag.data() + 8 * b;
        const __m256 oldD = _mm256_load_ps(d);
        __m256 newD = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(oldD, grow), _mm256_add_ps(previousAlpha, tv)), scale);
        // D's padding stays as it is (its alpha is zero, so it would grow without bound).
        if (b == kRowBlocks - 1) newD = _mm256_blendv_ps(oldD, newD, _mm256_castsi256_ps(TailMask(kEqualiserTaps - 8 * b)));
        _mm256_store_ps(d, newD);
        _mm256_store_ps(eq.lambdaRe.data() + 8 * b,
                        _mm256_mul_ps(_mm256_xor_ps(_mm256_load_ps(eq.fRe.data() + 8 * b), negate), previousScale));
        _mm256_store_ps(eq.lambdaIm.data() + 8 * b,
                        _mm256_mul_ps(_mm256_xor_ps(_mm256_load_ps(eq.fIm.data() + 8 * b), negate), previousScale));
        alphaBefore = _mm256_permutevar8x32_ps(a, _mm256_set1_epi32(7));
        scaleBefore = _mm256_permutevar8x32_ps(scale, _mm256_set1_epi32(7));
    }
}

// The weights move along the gains, eight at a time, interleaved back into their samples.
[[gnu::target("avx2")]] inline void UpdateWeightsAvx2(Equaliser& eq, const UpdateTerms& terms) {
    eq.gainScale = terms.scale;
    const __m256 er = _mm256_set1_ps(terms.step.re);
    const __m256 ei = _mm256_set1_ps(terms.step.im);
    float* w = &eq.weights[0].re;
    for (int b = 0; b < kRowBlocks; ++b) {
        const __m256 gr = _mm256_load_ps(eq.gainRe.data() + 8 * b);
        const __m256 gi = _mm256_load_ps(eq.gainIm.data() + 8 * b);
        const __m256 pr = _mm256_sub_ps(_mm256_mul_ps(er, gr), _mm256_mul_ps(ei, gi));
        const __m256 pi = _mm256_add_ps(_mm256_mul_ps(er, gi), _mm256_mul_ps(ei, gr));
        const __m256 lo = _mm256_unpacklo_ps(pr, pi);  // samples 0, 1, 4, 5
        const __m256 hi = _mm256_unpackhi_ps(pr, pi);  // samples 2, 3, 6, 7
        float* wb = w + 16 * b;
        _mm256_storeu_ps(wb, _mm256_add_ps(_mm256_loadu_ps(wb), _mm256_permute2f128_ps(lo, hi, 0x20)));
        const __m256 upper = _mm256_permute2f128_ps(lo, hi, 0x31);
        if (b < kRowBlocks - 1) {
            _mm256_storeu_ps(wb + 8, _mm256_add_ps(_mm256_loadu_ps(wb + 8), upper));
        } else {
            // The last block's samples 28 and 29 end the weights.
            _mm_storeu_ps(wb + 8, _mm_add_ps(_mm_loadu_ps(wb + 8), _mm256_castps256_ps128(upper)));
        }
    }
}

// The gains of the four row blocks, held in registers through the column loop.
struct GainRegisters {
    __m256 re0, im0, re1, im1, re2, im2, re3, im3;
};

// Columns from..to-1, whose diagonal lies in row block B: the blocks before B lie wholly above
// it, block B partly (not at all in column 8B), the blocks after it not at all. Written out per
// block, so that the loop over the columns decides nothing.
template <int B>
[[gnu::target("avx2"), gnu::always_inline]] inline void UpdateColumns(Equaliser& eq, int from, int to, GainRegisters& g) {
    for (int k = from; k < to; ++k) {
        // Gain k itself is still as computed before the loop: only columns after k change it.
        const ColumnStep step{eq.upperRe[static_cast<std::size_t>(k)].data(),
                              eq.upperIm[static_cast<std::size_t>(k)].data(),
                              k,
                              _mm256_broadcast_ss(&eq.lambdaRe[static_cast<std::size_t>(k)]),
                              _mm256_broadcast_ss(&eq.lambdaIm[static_cast<std::size_t>(k)]),
                              _mm256_broadcast_ss(&eq.gainRe[static_cast<std::size_t>(k)]),
                              _mm256_broadcast_ss(&eq.gainIm[static_cast<std::size_t>(k)])};
        if constexpr (B == 0) {
            UpdateRows<false>(step, 0, g.re0, g.im0);
        } else if constexpr (B == 1) {
            UpdateRows<true>(step, 0, g.re0, g.im0);
            if (k > 8) UpdateRows<false>(step, 8, g.re1, g.im1);
        } else if constexpr (B == 2) {
            UpdateRows<true>(step, 0, g.re0, g.im0);
            UpdateRows<true>(step, 8, g.re1, g.im1);
            if (k > 16) UpdateRows<false>(step, 16, g.re2, g.im2);
        } else {
            UpdateRows<true>(step, 0, g.re0, g.im0);
            UpdateRows<true>(step, 8, g.re1, g.im1);
            UpdateRows<true>(step, 16, g.re2, g.im2);
            if (k > 24) UpdateRows<false>(step, 24, g.re3, g.im3);
        }
    }
}

// The whole update with the gains held in registers: each column's update of the gains feeds
// the next column's, and a trip through memory for every column would put a store and a load
// on that chain 29 times. U's columns go through memory in whole vectors; lanes at and past k
// (the padding past row 30 among them) are written back unchanged.
[[gnu::target("avx2")]] void AdaptAvx2(Equaliser& eq, Cf error, int passes) {
    ProjectAvx2(eq);
    GainsAndSumsAvx2(eq);
    const UpdateTerms terms = TermsOf(eq, error, passes);
    ColumnScalesAvx2(eq, terms);
    float* gRe = eq.gainRe.data();
    float* gIm = eq.gainIm.data();
    GainRegisters g{_mm256_load_ps(gRe),      _mm256_load_ps(gIm),      _mm256_load_ps(gRe + 8),  _mm256_load_ps(gIm + 8),
                    _mm256_load_ps(gRe + 16), _mm256_load_ps(gIm + 16), _mm256_load_ps(gRe + 24), _mm256_load_ps(gIm + 24)};
    UpdateColumns<0>(eq, 1, 8, g);
    UpdateColumns<1>(eq, 8, 16, g);
    UpdateColumns<2>(eq, 16, 24, g);
    UpdateColumns<3>(eq, 24, kEqualiserTaps, g);
    _mm256_store_ps(gRe, g.re0);
    _mm256_store_ps(gIm, g.im0);
    _mm256_store_ps(gRe + 8, g.re1);
    _mm256_store_ps(gIm + 8, g.im1);
    _mm256_store_ps(gRe + 16, g.re2);
    _mm256_store_ps(gIm + 16, g.im2);
    _mm256_store_ps(gRe + 24, g.re3);
    _mm256_store_ps(gIm + 24, g.im3);
    UpdateWeightsAvx2(eq, terms);
}
#endif

Cf OutputBaseline(const Equaliser& eq) { return OutputPlain(eq); }

// The output's and the update's kernels on one instruction-set path.
struct Kernels {
    Cf (*output)(const Equaliser&);
    void (*adapt)(Equaliser&, Cf, int passes);
};

Kernels KernelsFor(SimdPath path) {
#if defined(KAVRIK_X86_KERNELS)
    if (path == SimdPath::Avx2 && SimdPathAvailable(path)) return {OutputAvx2, AdaptAvx2};
#endif
    (void)path;
    return {OutputBaseline, AdaptBaseline};
}

const Kernels& ChosenKernels() {
    static const Kernels kernels = KernelsFor(ChosenSimdPath());
    return kernels;
}

void LoadInput(Equaliser& eq, const Cf* samples, int q) {
    std::copy(samples + q, samples + q + kFeedForwardTaps, eq.input.begin());
}

}  // namespace

Cf EqualiserOutput(Equaliser& eq, const Cf* samples, int q) {
    LoadInput(eq, samples, q);
    return ChosenKernels().output(eq);
}

Cf EqualiserOutputOn(SimdPath path, Equaliser& eq, const Cf* samples, int q) {
    LoadInput(eq, samples, q);
    return KernelsFor(path).output(eq);
}

void EqualiserAdapt(Equaliser& eq, Cf error) { ChosenKernels().adapt(eq, error, 1); }

void EqualiserAdaptOn(SimdPath path, Equaliser& eq, Cf error) { KernelsFor(path).adapt(eq, error, 1); }

void EqualiserAdaptRepeated(Equaliser& eq, Cf error, int passes) {
    if (passes > 0) ChosenKernels().adapt(eq, error, passes);
}

void EqualiserAdaptRepeatedOn(SimdPath path, Equaliser& eq, Cf error, int passes) {
    if (passes > 0) KernelsFor(path).adapt(eq, error, passes);
}

void EqualiserPush(Equaliser& eq, Cf symbol) {
    std::copy_backward(eq.input.begin() + kFeedForwardTaps, eq.input.end() - 1, eq.input.end());
    eq.input[kFeedForwardTaps] = symbol;
}

Cf EqualiserTrain(Equaliser& eq, const Cf* samples, int q, Cf reference, int passes) {
    Cf y = reference;
    for (int pass = 0; pass < passes; ++pass) {
        y = EqualiserOutput(eq, samples, q);
        EqualiserAdapt(eq, reference - y);
    }
    EqualiserPush(eq, reference);
    return y;
}

Cf EqualiserDecide(Equaliser& eq, const Cf* samples, int q, int scramblerBit, Modulation demapper, Deinterleaver& deinterleaver,
                   int& remainingSoftBits) {
    const Cf y = EqualiserOutput(eq, samples, q);
    const Cf point = Demap(demapper, y, scramblerBit, deinterleaver, remainingSoftBits);
    EqualiserAdapt(eq, point - y);
    EqualiserPush(eq, point);
    return point;
}

}  // namespace kavrik::modem
