// Internal to solve: not installed.
//
// Inside the pseudo-inverse: the rule that keeps or drops a singular value,
// shared by the two ways to P = V * S * U^T behind pseudoinv's one dispatch
// point, and the two ways themselves, reachable one by one for the unit's
// tests. Not part of the unit's interface.
#ifndef NMS_SOLVERS_PSEUDOINV_INTERNAL_H_
#define NMS_SOLVERS_PSEUDOINV_INTERNAL_H_

#include <algorithm>
#include <limits>

#include "kit/nrtypes.h"

namespace nms::solve::pseudoinv {

// A singular value w counts as nonzero when w*w exceeds this, an absolute
// cut-off near 1e-8 that does not depend on the largest singular value.
inline constexpr double kSquaredCutoff = 1e-16;

// A singular value no larger than max(m, n) * eps times the largest is below
// what the decomposition can tell from rounding noise, and is dropped as
// well. The absolute cut-off alone keeps such noise once the largest value is
// big: A^T*A of a wide matrix has n - m singular values that are zero exactly
// but come out near n * eps * sigma_max^2, above 1e-8 as soon as sigma_max
// passes about 1e3, and inverting them would make P meaningless.
inline constexpr double kNoiseFloorFactor = std::numeric_limits<double>::epsilon();

// The diagonal of S: 1/w[i] for the kept values, 0 for the others, for the
// singular values w of an m x n matrix.
inline NRVec<double> KeptReciprocals(const NRVec<double>& w, int m, int n) {
  double wmax = 0.0;
  for (int i = 0; i < w.size(); ++i) wmax = std::max(wmax, w[i]);
  const double noise_floor = std::max(m, n) * kNoiseFloorFactor * wmax;
  NRVec<double> s(w.size());
  for (int i = 0; i < w.size(); ++i) {
    const bool kept = w[i] * w[i] > kSquaredCutoff && w[i] > noise_floor;
    s[i] = kept ? 1.0 / w[i] : 0.0;
  }
  return s;
}

// From this many columns on, pseudoinv takes the fast way.
inline constexpr int kFastMinColumns = 16;

// P = V * (S * U^T) for m >= n >= 1, P n x m: S and U^T formed as matrices
// and multiplied by matmul, as the products are defined.
void PseudoinvPlain(NRMat<double>& A, NRMat<double>& P);

// The same P, bit for bit: S * U^T formed directly from the diagonal of S
// (pseudoinv_fast.cc).
void PseudoinvFast(NRMat<double>& A, NRMat<double>& P);

}  // namespace nms::solve::pseudoinv

#endif  // NMS_SOLVERS_PSEUDOINV_INTERNAL_H_
