// The SVD least-squares solves' fast way: LAPACK's dgelsd through NR::svdlsq
// reduces A to bidiagonal form, applies the reduction to b and solves the
// bidiagonal problem by divide and conquer, without ever forming U and V,
// which is most of the plain way's work on large matrices.
//
// The plain way keeps a singular value w with w >= rel * w_max; dgelsd keeps
// s > rel * s_max, with its values computed in another way. Both agree
// wherever no singular value lies within rounding of the threshold; where one
// does, the plain way decides.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/nr.h"
#include "solvers/svdsolve_internal.h"

namespace svdsolve_internal {

bool SolveFast(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel) {
  const int m = A.nrows();
  const int n = A.ncols();
  const int k = std::min(m, n);
  if (!(rel >= 0.0) || k == 0) return false;
  NRVec<double> result(n);
  NRVec<double> s(k);
  if (!NR::svdlsq(A, b, rel, result, s)) return false;
  const double threshold = rel * s[0];
  const double band =
      kTieBand * std::max(m, n) * std::numeric_limits<double>::epsilon() * s[0];
  for (int i = 0; i < k; ++i) {
    if (std::fabs(s[i] - threshold) <= band) return false;
  }
  x = result;
  return true;
}

}  // namespace svdsolve_internal
