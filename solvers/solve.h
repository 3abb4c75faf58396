// solve: solutions of A*x = b and pseudo-inverses.
//
// Every solver takes the matrix, the right-hand side and the caller-sized
// solution, in this order, all by reference; it checks the sizes before any
// work and works on private copies, so A and b come back unchanged. A size
// mismatch writes one line on standard output and aborts; a failure inside the
// numerical kit writes the kit's three lines on standard error and exits with
// status 1.
#ifndef NMS_SOLVERS_SOLVE_H_
#define NMS_SOLVERS_SOLVE_H_

#include "kit/nrtypes.h"

// SVDsolve: the least-squares solution of A*x = b of smallest norm, through
// the singular value decomposition, with every singular value below 1e-6
// times the largest dropped (one equal to that threshold is kept).
//   A  in   m x n, any shape (m < n gives the minimum-norm solution).
//   b  in   size m.
//   x  out  size n, sized by the caller; receives the solution.
// Aborts after "Matrix/vector dimension error in SVDsolve. " on standard
// output when x does not have n elements (tested first) or b does not have m;
// x is then untouched. Exits with status 1 through the kit when the
// decomposition does not converge (or A holds a non-finite value).
void SVDsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

// SVDsolve2: as SVDsolve, with the relative threshold `rel` in place of 1e-6:
// singular values below rel times the largest are dropped. rel = 0 drops only
// exact zeros. The dimension message is "Matrix/vector dimension error in
// SVDsolve2. ".
void SVDsolve2(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel);

void LUsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);
void GJsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);
void QRsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

void pseudoinv(NRMat<double>& A, NRMat<double>& P);
void psinv(NRMat<double>& A, NRMat<double>& P);

#endif  // NMS_SOLVERS_SOLVE_H_
