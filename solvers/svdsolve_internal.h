// Internal to solve: not installed.
//
// SVDsolveRank and SVDsolveLeverage for a caller that has no further use of
// A: the decomposition is made in A's own storage instead of a private copy,
// so a tall A costs no second m x n matrix. Not part of the unit's interface.
#ifndef NMS_SOLVERS_SVDSOLVE_INTERNAL_H_
#define NMS_SOLVERS_SVDSOLVE_INTERNAL_H_

#include "kit/nrtypes.h"
#include "kit/svd_internal.h"

namespace nms::solve::svdsolve {

// As SVDsolveRank (the same x bit for bit, the same count, the same messages
// and failures), except that A is overwritten: on return it holds the left
// singular vectors U of NR::svdcmp, or is left as it was when the sizes are
// refused.
int SolveRankOverwriting(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

// As SVDsolveLeverage, with A overwritten as in SolveRankOverwriting.
int SolveLeverageOverwriting(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x,
                             NRVec<double>& h);

// As SVDsolveRank (leverage null) or SVDsolveLeverage (leverage the h of
// size m) on the m x n matrix that `rows` makes (see nms::kit::svd::RowSource):
// the same x, count and leverages bit for bit, the same messages and
// failures. Where svdcmp's tall path serves the shape, the matrix is made
// block by block, twice, and never held whole; otherwise it is made whole and
// factored in place.
// With `inverse_gram` (n x n, sized by the caller, tested with the other
// shapes), also (A^T A)^+ over the singular values the solution uses, from
// the same decomposition: element (p, q) = sum over those j, ascending, of
// V[p][j] * V[q][j] / w[j]^2. Times the residual variance it is the
// covariance of x.
int SolveByRows(int m, int n, const nms::kit::svd::RowSource& rows, NRVec<double>& b,
                NRVec<double>& x, NRVec<double>* leverage, NRMat<double>* inverse_gram = nullptr);

}  // namespace nms::solve::svdsolve

#endif  // NMS_SOLVERS_SVDSOLVE_INTERNAL_H_
