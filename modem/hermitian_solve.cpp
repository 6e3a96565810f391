#include "modem/hermitian_solve.h"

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

}  // namespace kavrik::modem
