// Small Hermitian positive-definite systems, as least-squares channel estimates and noise
// whitening need them.
#pragma once

#include "modem/complex_sample.h"

namespace kavrik::modem {

inline constexpr int kMaxHermitianOrder = 24;

// Factors A = U^H D U in place: `a` is n x n, row by row, Hermitian (only its upper triangle
// is read); U goes to the upper triangle, D to the diagonal. Returns false when a pivot is not
// positive (A singular or not positive definite) or n is out of range.
bool HermitianFactor(Cf* a, int n);

// Solves A x = b with the factors of HermitianFactor; `b` becomes x.
void HermitianSolveFactored(const Cf* factors, int n, Cf* b);

// Both: returns false, leaving b as it was, when the factoring fails.
bool HermitianSolve(Cf* a, int n, Cf* b);

}  // namespace kavrik::modem
