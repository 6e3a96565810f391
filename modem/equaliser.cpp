#include "modem/equaliser.h"

#include <algorithm>
#include <cstddef>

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

// The update, compiled once per path below.
[[gnu::always_inline]] inline void AdaptBody(Equaliser& eq, Cf error) {
    constexpr int n = kEqualiserTaps;
    const auto& u = eq.input;
    auto& d = eq.diag;
    float* gRe = eq.gainRe.data();
    float* gIm = eq.gainIm.data();

    // f = U^H u (conjugated): f[c] = conj(u[c]) + sum over r < c of conj(u[r]) U[r][c],
    // each sum taken in the order r = 0, 1, ...
    float* fRe = eq.fRe.data();
    float* fIm = eq.fIm.data();
    for (int c = 0; c < n; ++c) {
        Cf acc = Conj(u[static_cast<std::size_t>(c)]);
        const float* colRe = eq.upperRe[static_cast<std::size_t>(c)].data();
        const float* colIm = eq.upperIm[static_cast<std::size_t>(c)].data();
        for (int r = 0; r < c; ++r) acc += Conj(u[static_cast<std::size_t>(r)]) * Cf{colRe[r], colIm[r]};
        fRe[c] = acc.re;
        fIm[c] = acc.im;
    }
    float* alpha = eq.alpha.data();
    for (int k = 0; k < n; ++k) {
        gRe[k] = d[static_cast<std::size_t>(k)] * fRe[k];
        gIm[k] = d[static_cast<std::size_t>(k)] * fIm[k];
    }
    alpha[0] = eq.noise + d[0] * Norm(Cf{fRe[0], fIm[0]});
    for (int k = 1; k < n; ++k) alpha[k] = alpha[k - 1] + d[static_cast<std::size_t>(k)] * Norm(Cf{fRe[k], fIm[k]});

    const float grow = 1.0f + eq.forget;
    const float t = eq.forget * alpha[n - 1];
    float scale = 1.0f / (t + alpha[0]);
    d[0] = d[0] * grow * (t + eq.noise) * scale;
    for (int k = 1; k < n; ++k) {
        const float previous = scale;
        scale = 1.0f / (t + alpha[k]);
        const Cf lambda{-fRe[k] * previous, -fIm[k] * previous};
        d[static_cast<std::size_t>(k)] = d[static_cast<std::size_t>(k)] * grow * (alpha[k - 1] + t) * scale;
        float* colRe = eq.upperRe[static_cast<std::size_t>(k)].data();
        float* colIm = eq.upperIm[static_cast<std::size_t>(k)].data();
        const float gkRe = gRe[k];
        const float gkIm = gIm[k];
        // Column k against the gains of the rows above it; every j uses the values from
        // before this column's update.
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
    eq.gainScale = scale;
    const Cf scaledError{scale * error.re, scale * error.im};
    for (int k = 0; k < n; ++k) eq.weights[static_cast<std::size_t>(k)] += scaledError * Cf{gRe[k], gIm[k]};
}

void AdaptBaseline(Equaliser& eq, Cf error) { AdaptBody(eq, error); }

#if defined(__x86_64__)
[[gnu::target("avx2,fma")]] void AdaptAvx2(Equaliser& eq, Cf error) { AdaptBody(eq, error); }
#endif

using AdaptKernel = void (*)(Equaliser&, Cf);

AdaptKernel AdaptFor(SimdPath path) {
#if defined(__x86_64__)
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
