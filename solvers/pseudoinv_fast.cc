// The pseudo-inverse's fast way for m >= n: P = V * G with G = S * U^T formed
// directly from the diagonal of S, instead of as the product of the n x n
// matrix S and the transpose of U, which costs as much as the product V * G.
//
// Same bits as the plain way (pseudoinv.cc): matmul forms each element of
// S * U^T from 0.0, its terms added in ascending k, and every term but the
// one with k = i is a zero; adding zeros to 0.0 gives +0.0, and then
// +0.0 + s_i * U[j][i] is the one term (a zero term added later leaves any
// value as it is, and +0.0 + (-0.0) is +0.0 as in the sum). So
// G[i][j] = 0.0 + s_i * U[j][i], which is what is written here.
#include "kit/nr.h"
#include "matrix/matutl02.h"
#include "solvers/pseudoinv_internal.h"

namespace nms::solve::pseudoinv {

void PseudoinvFast(NRMat<double>& A, NRMat<double>& P) {
  const int m = A.nrows();
  const int n = A.ncols();
  NRMat<double> U(A);
  NRVec<double> w(n);
  NRMat<double> V(n, n);
  NR::svdcmp(U, w, V);
  const NRVec<double> s = KeptReciprocals(w, m, n);
  NRMat<double> G(n, m);
  for (int j = 0; j < m; ++j) {
    const double* urow = U[j];
    for (int i = 0; i < n; ++i) G[i][j] = 0.0 + s[i] * urow[i];
  }
  matmul(V, G, P);
}

}  // namespace nms::solve::pseudoinv
