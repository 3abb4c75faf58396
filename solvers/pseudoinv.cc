// Moore-Penrose pseudo-inverse through the singular value decomposition; wide
// matrices through the square matrix A^T*A.
#include "common/fail.h"
#include "kit/nr.h"
#include "matrix/matutl02.h"
#include "solvers/pseudoinv_internal.h"
#include "solvers/solve.h"

namespace nms::solve::pseudoinv {

// Shapes are checked first; a matrix with at least as many rows as columns is then factored
// directly, by a routine chosen from its column count, and a wide one goes to psinv. psinv hands a
// square product back to pseudoinv, which ends the mutual recursion. Factoring overwrites a copy,
// so A stays unchanged.
void PseudoinvPlain(NRMat<double>& A, NRMat<double>& P) {
  const int m = A.nrows();
  const int n = A.ncols();
  NRMat<double> U(A);
  NRVec<double> w(n);
  NRMat<double> V(n, n);
  NRMat<double> S(0.0, n, n);
  NR::svdcmp(U, w, V);
  const NRVec<double> s = KeptReciprocals(w, m, n);
  for (int i = 0; i < n; ++i) S[i][i] = s[i];
  NRMat<double> Ut(n, m);
  transp(U, Ut);
  NRMat<double> G(n, m);
  matmul(S, Ut, G);
  matmul(V, G, P);
}

}  // namespace nms::solve::pseudoinv

void pseudoinv(NRMat<double>& A, NRMat<double>& P) {
  const int m = A.nrows();
  const int n = A.ncols();
  // Tested before the empty return, so a 0 x 3 A still needs a 3 x 0 P.
  if (P.nrows() != n || P.ncols() != m) {
    nms::common::AbortWithLine("Matrix/vector dimension error in pseudoinv. ");
  }
  if (m == 0 || n == 0) return;  // the empty pseudo-inverse: nothing to write
  if (m < n) {
    psinv(A, P);
    return;
  }
  if (n >= nms::solve::pseudoinv::kFastMinColumns) {
    nms::solve::pseudoinv::PseudoinvFast(A, P);
  } else {
    nms::solve::pseudoinv::PseudoinvPlain(A, P);
  }
}

void psinv(NRMat<double>& A, NRMat<double>& P) {
  const int m = A.nrows();
  const int n = A.ncols();
  if (m > n || P.nrows() != n || P.ncols() != m) {
    nms::common::AbortWithLine("Matrix/vector dimension error in psinv2. ");
  }
  // Covers n == 0 too, since m <= n holds here.
  if (m == 0) return;  // n x 0: nothing to write

  NRMat<double> At(n, m);
  transp(A, At);
  NRMat<double> B(n, n);
  matmul(At, A, B);
  NRMat<double> Q(n, n);
  // For a 2 x 3 A, B is 3 x 3 with rank at most 2, so KeptReciprocals has to drop a rounding-level
  // singular value.
  pseudoinv(B, Q);
  matmul(Q, At, P);
}
