// Singular value decomposition through LAPACK, and its back-substitution.
//
// NRMat keeps A (m x n) row by row, which is exactly the column-major storage
// of B = A^T (n x m, leading dimension n). LAPACK's dgesvd factors
// B = U_B * S * V_B^T; transposing gives A = V_B * S * U_B^T, so
//   U_A = V_B  (its transpose V_B^T, as LAPACK writes it column-major, is V_B
//               row-major: it can be written straight into the caller's U),
//   V_A = U_B  (column-major n x n, transposed once into the caller's V).
// No m x n transposition is ever made.
#include <lapacke.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "kit/nr.h"

namespace NR {
namespace {

constexpr const char* kNoConvergence = "no convergence in 30 svdcmp iterations";

bool AllFinite(const NRMat<double>& a) {
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) {
      if (!std::isfinite(a[i][j])) return false;
    }
  }
  return true;
}

void SetIdentity(NRMat<double>& v) {
  for (int i = 0; i < v.nrows(); ++i) {
    for (int j = 0; j < v.ncols(); ++j) v[i][j] = (i == j) ? 1.0 : 0.0;
  }
}

}  // namespace

void svdcmp(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) {
  const int m = a.nrows();
  const int n = a.ncols();
  if (w.size() != n || v.nrows() != n || v.ncols() != n) {
    nrerror("svdcmp: w must have n elements and v must be n x n");
  }
  if (!AllFinite(a)) nrerror(kNoConvergence);
  for (int j = 0; j < n; ++j) w[j] = 0.0;
  if (m == 0 || n == 0) {
    SetIdentity(v);
    return;
  }

  const int k = m < n ? m : n;  // number of singular values LAPACK returns
  const std::size_t mn = static_cast<std::size_t>(m) * n;
  // B = A^T in column-major order, destroyed by dgesvd.
  std::vector<double> b(a[0], a[0] + mn);
  std::vector<double> s(k);
  std::vector<double> ub(static_cast<std::size_t>(n) * n);  // U_B, n x n
  std::vector<double> superb(k > 1 ? k - 1 : 1);

  int info;
  if (m >= n) {
    // V_B^T is n x m (k = n rows): written directly into U_A's storage.
    info = LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'A', 'S', n, m, b.data(), n,
                          s.data(), ub.data(), n, a[0], n, superb.data());
  } else {
    // V_B^T is m x m; U_A is its transpose padded with zero columns.
    std::vector<double> vbt(static_cast<std::size_t>(m) * m);
    info = LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'A', 'A', n, m, b.data(), n,
                          s.data(), ub.data(), n, vbt.data(), m, superb.data());
    if (info == 0) {
      for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
          a[i][j] = j < m ? vbt[static_cast<std::size_t>(i) * m + j] : 0.0;
        }
      }
    }
  }
  if (info != 0) nrerror(kNoConvergence);

  for (int j = 0; j < k; ++j) w[j] = s[j];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) v[i][j] = ub[static_cast<std::size_t>(j) * n + i];
  }
}

void svbksb(const NRMat<double>& u, const NRVec<double>& w,
            const NRMat<double>& v, const NRVec<double>& b, NRVec<double>& x) {
  const int m = u.nrows();
  const int n = u.ncols();
  std::vector<double> t(n, 0.0);
  for (int j = 0; j < n; ++j) {
    if (w[j] == 0.0) continue;
    double sum = 0.0;
    for (int i = 0; i < m; ++i) sum += u[i][j] * b[i];
    t[j] = sum / w[j];
  }
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += v[i][j] * t[j];
    x[i] = sum;
  }
}

}  // namespace NR
