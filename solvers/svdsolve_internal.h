// Internal to solve: not installed.
//
// SVDsolveRank and SVDsolveLeverage for a caller that has no further use of
// A: the decomposition is made in A's own storage instead of a private copy,
// so a tall A costs no second m x n matrix. Not part of the unit's interface.
#ifndef NMS_SOLVERS_SVDSOLVE_INTERNAL_H_
#define NMS_SOLVERS_SVDSOLVE_INTERNAL_H_

#include "kit/nrtypes.h"

namespace nms::solve::svdsolve {

// As SVDsolveRank (the same x bit for bit, the same count, the same messages
// and failures), except that A is overwritten: on return it holds the left
// singular vectors U of NR::svdcmp, or is left as it was when the sizes are
// refused.
int SolveRankOverwriting(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

// As SVDsolveLeverage, with A overwritten as in SolveRankOverwriting.
int SolveLeverageOverwriting(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x,
                             NRVec<double>& h);

}  // namespace nms::solve::svdsolve

#endif  // NMS_SOLVERS_SVDSOLVE_INTERNAL_H_
