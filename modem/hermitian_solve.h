// Small Hermitian positive-definite systems, as least-squares channel estimates and noise
// whitening need them.
#pragma once

#include "modem/complex_sample.h"
#include "modem/simd_path.h"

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

// Up to eight systems at once, one a lane of the vector unit: each lane takes the operations of
// the functions above in their order, so every result is bit for bit theirs, at a fraction of
// the time (one system's steps wait on each other; eight systems' steps do not).
//
// count (1..8) systems of order n, a[i] and b[i] as for HermitianSolve, but a[i] only read.
// Returns a mask with bit i set where system i was solved; the others keep their b.
unsigned HermitianSolveLanes(const Cf* const* a, int n, Cf* const* b, int count);
// count (1..8) right-hand sides b[i], all solved with the same factors from HermitianFactor.
void HermitianSolveFactoredLanes(const Cf* factors, int n, Cf* const* b, int count);
// Both on the given instruction-set path (the baseline one if the processor lacks it), for tests;
// the two above run on ChosenSimdPath().
unsigned HermitianSolveLanesOn(SimdPath path, const Cf* const* a, int n, Cf* const* b, int count);
void HermitianSolveFactoredLanesOn(SimdPath path, const Cf* factors, int n, Cf* const* b, int count);

}  // namespace kavrik::modem
