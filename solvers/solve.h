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
// Algorithm: NR::svdcmp, singular values below the threshold set to zero,
// NR::svbksb.
// NR::svdcmp forms U and V; a square system of full rank costs much less by
// LUsolve, and many right-hand sides with one A by a single pseudoinv and
// products with it (docs/performance.md compares the costs).
void SVDsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

// SVDsolveRank: SVDsolve's solution, the same x bit for bit, and the number
// of singular values it is built from: those of the decomposition that are
// neither below the threshold (1e-6 times the largest) nor exactly zero. A
// result below min(m, n) means the data do not determine every component of
// x, and those along the dropped directions are left at zero.
//   A, b, x  as in SVDsolve.
// Returns a count from 0 to n. The same failures as SVDsolve, the dimension
// message being "Matrix/vector dimension error in SVDsolveRank. ".
int SVDsolveRank(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

// SVDsolveLeverage: SVDsolveRank's solution and count, the same bits, and
// from the same decomposition A = U * diag(w) * V^T the leverages: the
// diagonal of the hat matrix U * U^T over the singular values the solution
// uses, h[i] = sum of U[i][j]^2 over those j. Each h[i] lies in [0, 1] up to
// rounding; h[i] = 1 means row i alone decides a direction of x, so the fit
// without it is not determined. The residual of row i of the fit made without
// row i is e[i] / (1 - h[i]), e = b - A * x (leave-one-out).
//   A, b, x  as in SVDsolve.
//   h        out  size m, sized by the caller; receives the leverages.
// Returns the count of SVDsolveRank. The shapes are tested first: x of n
// elements, b of m, h of m; a failure writes "Matrix/vector dimension error
// in SVDsolveLeverage. " on standard output and aborts, x and h untouched.
// Exits through the kit as SVDsolve.
int SVDsolveLeverage(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, NRVec<double>& h);

// SVDsolve2: as SVDsolve, with the relative threshold `rel` in place of 1e-6:
// singular values below rel times the largest are dropped. rel = 0 drops only
// exact zeros. The same two ways as SVDsolve. The dimension message is "Matrix/vector dimension
// error in SVDsolve2. ".
void SVDsolve2(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x, double rel);

// The square solves LUsolve, GJsolve and QRsolve share one contract:
//   A  in   n x n.
//   b  in   size n.
//   x  out  size n, sized by the caller; receives the solution of A*x = b.
// The shapes are tested first, in this order: A square, b of n elements, x of
// n elements. A failed test writes "Matrix/vector dimension error in
// <name>. " (the solve's name, a blank at the end) on standard output and
// aborts; x is then untouched. The empty system (A 0 x 0, b and x empty) has
// the empty solution: the call returns at once.

// LUsolve: by LU decomposition with partial pivoting (NR::ludcmp, then
// NR::lubksb). Exits with status 1 through the kit ("Singular matrix in
// routine ludcmp") when a row of A is entirely zero. Other singular matrices
// give no message: a zero pivot is replaced by 1e-20 and x comes out with
// huge or meaningless values.
void LUsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

// GJsolve: by Gauss-Jordan elimination with full pivoting (NR::gaussj on A
// and a one-column matrix holding b). Exits with status 1 through the kit
// ("gaussj: Singular Matrix") when the chosen pivot is exactly zero. Unlike
// LUsolve and QRsolve it is not backward stable: its residual may grow with
// the condition number (on Kahan's matrix of order 60 the ratio
// ||A*x - b|| / (||A|| ||x|| n eps) is about 3e3, LUsolve's about 2e-3).
void GJsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

// QRsolve: by Householder QR decomposition (NR::qrdcmp, then NR::qrsolv).
// When the decomposition flags A as singular (a column with only exact zeros
// on and below the diagonal at a step before the last, or a last diagonal
// element of R exactly zero), writes "Singularity in qrdcmp" on standard
// output and aborts without writing x.
void QRsolve(NRMat<double>& A, NRVec<double>& b, NRVec<double>& x);

// pseudoinv: the Moore-Penrose pseudo-inverse P = A^+ of any A.
//   A  in   m x n.
//   P  out  n x m, created by the caller; every element is replaced.
// For m >= n: P = V * (S * U^T), the products in this order, from the
// decomposition A = U * diag(w) * V^T (NR::svdcmp), with S = diag(1/w[i]) for
// every singular value with w[i]*w[i] > 1e-16 and 0 for the others: an
// absolute cut-off near 1e-8, whatever the largest singular value. A singular
// value no larger than max(m, n) * eps times the largest is rounding noise
// and is dropped too; this matters only for large matrices (the absolute
// cut-off alone would invert that noise once the largest value is big). For
// m < n: psinv(A, P), which applies the same rules to the singular values of
// A^T*A, so that a singular value of A is kept only above about 1e-4 and
// above about sqrt(n * eps) times the largest.
// From 16 columns on, S * U^T is formed from the diagonal of S rather than
// by matmul: the same bits, without the n x n x m product.
// A matrix without rows or columns has the empty pseudo-inverse: after the
// shape test the call returns at once (P has no elements).
// Aborts after "Matrix/vector dimension error in pseudoinv. " on standard
// output when P is not n x m. Exits with status 1 through the kit when the
// decomposition does not converge (or A holds a non-finite value).
void pseudoinv(NRMat<double>& A, NRMat<double>& P);

// psinv: the pseudo-inverse of a wide or square A through the square matrix
// A^T*A: P = (A^T*A)^+ * A^T, with (A^T*A)^+ from pseudoinv.
//   A  in   m x n, m <= n.
//   P  out  n x m, created by the caller; every element is replaced.
// Forming A^T*A squares the condition number of A. The shapes are tested
// first, in this order: m <= n, P of n rows, P of m columns; a failed test
// writes "Matrix/vector dimension error in psinv2. " on standard output and
// aborts. A without rows: the call returns after the tests (P has no
// elements). Exits through the kit as pseudoinv.
void psinv(NRMat<double>& A, NRMat<double>& P);

#endif  // NMS_SOLVERS_SOLVE_H_
