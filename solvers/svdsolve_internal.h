// Inside the SVD least-squares solves: the two ways to x behind their one
// dispatch point, reachable one by one for the unit's tests. Not part of the
// unit's interface.
#ifndef NMS_SOLVERS_SVDSOLVE_INTERNAL_H_
#define NMS_SOLVERS_SVDSOLVE_INTERNAL_H_

#include "kit/nrtypes.h"

namespace svdsolve_internal {

// From this many columns on, the solves try the fast way first. (The
// temperature fit, with its six columns, always takes the plain way.)
inline constexpr int kFastMinColumns = 26;

// A singular value within kTieBand * max(m, n) * eps * s_max of the threshold
// may fall on either side of it depending on the way it is computed (each
// way's values are within a few max(m, n) * eps * s_max of the exact ones);
// the fast way then leaves the decision to the plain way.
inline constexpr double kTieBand = 100.0;

// The plain way: NR::svdcmp, singular values below rel * w_max set to zero,
// NR::svbksb. x (size n) receives the solution; the sizes are checked by the
// caller.
int SolvePlain(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel);

// The fast way (svdsolve_fast.cc): NR::svdlsq with the same threshold, no
// singular vectors formed. Returns false, with x untouched, where it cannot
// stand for the plain way: rel not >= 0, a singular value near the
// threshold, a non-finite element of A, or no convergence. Otherwise x
// receives the solution, equal to the plain way's up to rounding (the last
// bits differ).
bool SolveFast(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel);

}  // namespace svdsolve_internal

#endif  // NMS_SOLVERS_SVDSOLVE_INTERNAL_H_
