// Least-squares solves through the singular value decomposition of a matrix
// given by its rows: for a caller that never holds the matrix whole. Used
// across the suite; not installed.
#ifndef NMS_SOLVERS_SVDSOLVE_ROWS_H_
#define NMS_SOLVERS_SVDSOLVE_ROWS_H_

#include "kit/nrtypes.h"
#include "kit/svd_rows.h"

namespace nms::solve::svdsolve {

// SolveByRows: the least-squares solution of A*x = b through the singular
// value decomposition, A the m x n matrix that `rows` makes: as SVDsolveRank
// (leverage null) or SVDsolveLeverage (leverage not null), the same x, count
// and leverages bit for bit, the same messages and failures.
//   m, n      in   the shape of A.
//   rows      in   A's rows (see nms::kit::svd::RowSource).
//   b         in   size m.
//   x         out  size n: the solution.
//   leverage  out  null, or size m: the leverages of SVDsolveLeverage.
//   inverse_gram  out  null, or n x n: (A^T A)^+ over the singular values
//                 the solution uses, from the same decomposition A = U *
//                 diag(w) * V^T: element (p, q) is the sum over those j,
//                 ascending, of V[p][j] * V[q][j] / w[j]^2. Times the
//                 residual variance it is the covariance of x. Its shape is
//                 tested with the others, with the same message.
// Returns the count of singular values kept, as SVDsolveRank does. Where
// svdcmp's tall path serves the shape (nms::kit::svd::UseTallPath), A is
// made block by block, twice, and never held whole; otherwise it is made
// whole and factored in place.
int SolveByRows(int m, int n, const nms::kit::svd::RowSource& rows, NRVec<double>& b,
                NRVec<double>& x, NRVec<double>* leverage, NRMat<double>* inverse_gram = nullptr);

}  // namespace nms::solve::svdsolve

#endif  // NMS_SOLVERS_SVDSOLVE_ROWS_H_
