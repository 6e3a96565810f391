#include "modem/equaliser.h"

#include <algorithm>
#include <cstddef>

#if defined(KAVRIK_X86_KERNELS)
#include <immintrin.h>
#endif

#include "modem/demapper.h"

namespace kavrik::modem {

void EqualiserReset(Equaliser& eq) {
    eq.weights.fill({});
    eq.diag.fill(1.0f);
    for (auto& column : eq.upperRe) column.fill(0.0f);
    for (auto& column : eq.upperIm) column.fill(0.0f);
    eq.forget = 0.008f;
    eq.noise = 0.01f;
}

Cf EqualiserOutput(Equaliser& eq, const Cf* samples, int q) {
    std::copy(samples + q, samples + q + kFeedForwardTaps, eq.input.begin());
    Cf y{};
    for (int k = 0; k < kEqualiserTaps; ++k) y += eq.weights[static_cast<std::size_t>(k)] * eq.input[static_cast<std::size_t>(k)];
    return y;
}

namespace {

// f = U^H u (conjugated): f[c] = conj(u[c]) + sum over r < c of conj(u[r]) U[r][c], each sum
// taken in the order r = 0, 1, ...
[[gnu::always_inline]] inline void ProjectPlain(Equaliser& eq) {
    for (int c = 0; c < kEqualiserTaps; ++c) {
        Cf acc = Conj(eq.input[static_cast<std::size_t>(c)]);
        const float* colRe = eq.upperRe[static_cast<std::size_t>(c)].data();
        const float* colIm = eq.upperIm[static_cast<std::size_t>(c)].data();
        for (int r = 0; r < c; ++r) acc += Conj(eq.input[static_cast<std::size_t>(r)]) * Cf{colRe[r], colIm[r]};
        eq.fRe[static_cast<std::size_t>(c)] = acc.re;
        eq.fIm[static_cast<std::size_t>(c)] = acc.im;
    }
}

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
// the path has just made. Scalar, in the same order on every path.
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

// The scalars the column loop runs on: D's growth, the forgetting term and the scale of the
// column before. Scalar, in the same order on every path.
struct ColumnScales {
    float grow;
    float t;
    float scale;
};

// Before the loop: the scales, and D's first element (column 0 has nothing above it).
[[gnu::always_inline]] inline ColumnScales FirstColumn(Equaliser& eq) {
    const float* alpha = eq.alpha.data();
    ColumnScales s{1.0f + eq.forget, eq.forget * alpha[kEqualiserTaps - 1], 0.0f};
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

// After the loop: the weights move along the gains, scaled by the last column's scale.
[[gnu::always_inline]] inline void UpdateWeights(Equaliser& eq, float scale, Cf error) {
    eq.gainScale = scale;
    const Cf scaledError{scale * error.re, scale * error.im};
    for (int k = 0; k < kEqualiserTaps; ++k)
        eq.weights[static_cast<std::size_t>(k)] +=
            scaledError * Cf{eq.gainRe[static_cast<std::size_t>(k)], eq.gainIm[static_cast<std::size_t>(k)]};
}

void AdaptBaseline(Equaliser& eq, Cf error) {
    ProjectPlain(eq);
    GainsAndSums(eq);
    ColumnScales s = FirstColumn(eq);
    float* gRe = eq.gainRe.data();
    float* gIm = eq.gainIm.data();
    for (int k = 1; k < kEqualiserTaps; ++k) {
        const Cf lambda = NextColumn(eq, k, s);
        UpdateColumnPlain(eq.upperRe[static_cast<std::size_t>(k)].data(), eq.upperIm[static_cast<std::size_t>(k)].data(), gRe,
                          gIm, k, lambda, gRe[k], gIm[k]);
    }
    UpdateWeights(eq, s.scale, error);
}

#if defined(KAVRIK_X86_KERNELS)
// The same arithmetic eight lanes at a time: every lane does the plain code's operations on
// its own element in the same order, so the results are the same bit for bit.

[[gnu::target("avx2")]] inline __m256i TailMask(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Rows rb..rb+7 of eight columns, transposed: out[t] holds row rb + t across the columns.
[[gnu::target("avx2")]] inline void Transpose8(const __m256 in[8], __m256 out[8]) {
    const __m256 t0 = _mm256_unpacklo_ps(in[0], in[1]);
    const __m256 t1 = _mm256_unpackhi_ps(in[0], in[1]);
    const __m256 t2 = _mm256_unpacklo_ps(in[2], in[3]);
    const __m256 t3 = _mm256_unpackhi_ps(in[2], in[3]);
    const __m256 t4 = _mm256_unpacklo_ps(in[4], in[5]);
    const __m256 t5 = _mm256_unpackhi_ps(in[4], in[5]);
    const __m256 t6 = _mm256_unpacklo_ps(in[6], in[7]);
    const __m256 t7 = _mm256_unpackhi_ps(in[6], in[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44);
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44);
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44);
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44);
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    out[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    out[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    out[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    out[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    out[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    out[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    out[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    out[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// f eight columns at a time: a block of eight rows of those columns is loaded and transposed,
// then each row adds its term to every column it lies above.
[[gnu::target("avx2")]] inline void ProjectAvx2(Equaliser& eq) {
    constexpr int n = kEqualiserTaps;
    for (int c = 0; c < n; ++c) {
        eq.conjRe[static_cast<std::size_t>(c)] = eq.input[static_cast<std::size_t>(c)].re;
        eq.conjIm[static_cast<std::size_t>(c)] = -eq.input[static_cast<std::size_t>(c)].im;
    }
    for (int cb = 0; cb < n; cb += 8) {
        __m256 accRe = _mm256_load_ps(eq.conjRe.data() + cb);
        __m256 accIm = _mm256_load_ps(eq.conjIm.data() + cb);
        // Columns past the last repeat it; their lanes are never stored as results.
        const float* colRe[8];
        const float* colIm[8];
        for (int i = 0; i < 8; ++i) {
            const auto c = static_cast<std::size_t>(std::min(cb + i, n - 1));
            colRe[i] = eq.upperRe[c].data();
            colIm[i] = eq.upperIm[c].data();
        }
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        for (int rb = 0; rb <= cb; rb += 8) {
            // Rows past a column's 30 (the next column's first, or the floats after the last
            // column, inside the struct) land only in rows the loop below never reaches.
            __m256 in[8], rowRe[8], rowIm[8];
            for (int i = 0; i < 8; ++i) in[i] = _mm256_loadu_ps(colRe[i] + rb);
            Transpose8(in, rowRe);
            for (int i = 0; i < 8; ++i) in[i] = _mm256_loadu_ps(colIm[i] + rb);
            Transpose8(in, rowIm);
            // Rows from the block's last column down add nothing.
            const int last = std::min({rb + 8, cb + 7, n - 1});
            for (int r = rb; r < last; ++r) {
                const int tr = r - rb;
                const __m256 ur = _mm256_broadcast_ss(&eq.conjRe[static_cast<std::size_t>(r)]);
                const __m256 ui = _mm256_broadcast_ss(&eq.conjIm[static_cast<std::size_t>(r)]);
                const __m256 termRe = _mm256_sub_ps(_mm256_mul_ps(ur, rowRe[tr]), _mm256_mul_ps(ui, rowIm[tr]));
                const __m256 termIm = _mm256_add_ps(_mm256_mul_ps(ur, rowIm[tr]), _mm256_mul_ps(ui, rowRe[tr]));
                const __m256 sumRe = _mm256_add_ps(accRe, termRe);
                const __m256 sumIm = _mm256_add_ps(accIm, termIm);
                if (rb < cb) {
                    accRe = sumRe;
                    accIm = sumIm;
                } else {
                    // Only the columns c > r take row r.
                    const __m256 take = _mm256_castsi256_ps(_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(tr)));
                    accRe = _mm256_blendv_ps(accRe, sumRe, take);
                    accIm = _mm256_blendv_ps(accIm, sumIm, take);
                }
            }
        }
        _mm256_store_ps(eq.fRe.data() + cb, accRe);
        _mm256_store_ps(eq.fIm.data() + cb, accIm);
    }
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

// Rows j..j+7 of column k, if any lie above k.
[[gnu::target("avx2"), gnu::always_inline]] inline void UpdateBlock(const ColumnStep& c, int j, __m256& gjRe, __m256& gjIm) {
    if (c.k >= j + 8) {
        UpdateRows<true>(c, j, gjRe, gjIm);
    } else if (c.k > j) {
        UpdateRows<false>(c, j, gjRe, gjIm);
    }
}

// The whole update with the gains held in registers: each column's update of the gains feeds
// the next column's, and a trip through memory for every column would put a store and a load
// on that chain 29 times. U's columns go through memory in whole vectors; lanes at and past k
// are written back unchanged (past row 30 they are the next column's first rows, or for the
// last column the floats after it, all inside the struct).
[[gnu::target("avx2")]] void AdaptAvx2(Equaliser& eq, Cf error) {
    float* gRe = eq.gainRe.data();
    float* gIm = eq.gainIm.data();
    ProjectAvx2(eq);
    GainsAndSums(eq);

    __m256 g0Re = _mm256_loadu_ps(gRe), g1Re = _mm256_loadu_ps(gRe + 8), g2Re = _mm256_loadu_ps(gRe + 16),
           g3Re = _mm256_loadu_ps(gRe + 24);
    __m256 g0Im = _mm256_loadu_ps(gIm), g1Im = _mm256_loadu_ps(gIm + 8), g2Im = _mm256_loadu_ps(gIm + 16),
           g3Im = _mm256_loadu_ps(gIm + 24);
    ColumnScales s = FirstColumn(eq);
    for (int k = 1; k < kEqualiserTaps; ++k) {
        const Cf lambda = NextColumn(eq, k, s);
        const __m256 lRe = _mm256_set1_ps(lambda.re);
        const __m256 lIm = _mm256_set1_ps(lambda.im);
        // Gain k itself is still as computed above: only columns after k change it.
        const __m256 kRe = _mm256_set1_ps(gRe[k]);
        const __m256 kIm = _mm256_set1_ps(gIm[k]);
        float* colRe = eq.upperRe[static_cast<std::size_t>(k)].data();
        float* colIm = eq.upperIm[static_cast<std::size_t>(k)].data();
        const ColumnStep step{colRe, colIm, k, lRe, lIm, kRe, kIm};
        UpdateBlock(step, 0, g0Re, g0Im);
        UpdateBlock(step, 8, g1Re, g1Im);
        UpdateBlock(step, 16, g2Re, g2Im);
        UpdateBlock(step, 24, g3Re, g3Im);
    }
    _mm256_storeu_ps(gRe, g0Re);
    _mm256_storeu_ps(gRe + 8, g1Re);
    _mm256_storeu_ps(gRe + 16, g2Re);
    _mm256_storeu_ps(gRe + 24, g3Re);
    _mm256_storeu_ps(gIm, g0Im);
    _mm256_storeu_ps(gIm + 8, g1Im);
    _mm256_storeu_ps(gIm + 16, g2Im);
    _mm256_storeu_ps(gIm + 24, g3Im);
    UpdateWeights(eq, s.scale, error);
}
#endif

using AdaptKernel = void (*)(Equaliser&, Cf);

AdaptKernel AdaptFor(SimdPath path) {
#if defined(KAVRIK_X86_KERNELS)
    if (path == SimdPath::Avx2 && SimdPathAvailable(path)) return AdaptAvx2;
#endif
    (void)path;
    return AdaptBaseline;
}

}  // namespace

void EqualiserAdapt(Equaliser& eq, Cf error) {
    static const AdaptKernel adapt = AdaptFor(ChosenSimdPath());
    adapt(eq, error);
}

void EqualiserAdaptOn(SimdPath path, Equaliser& eq, Cf error) { AdaptFor(path)(eq, error); }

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
