// Small Hermitian positive-definite systems, as least-squares channel estimates need them.
#pragma once

#include "modem/complex_sample.h"

namespace kavrik::modem {

inline constexpr int kMaxHermitianOrder = 16;

// Solves A x = b in place: `a` is n x n, row by row, Hermitian (only its upper triangle is
// read) and is overwritten by its LDL^H factors; `b` becomes x. Returns false, leaving b
// undefined, when a pivot is not positive (A singular or not positive definite) or n is out
// of range.
bool HermitianSolve(Cf* a, int n, Cf* b);

}  // namespace kavrik::modem
