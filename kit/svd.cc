// Singular value decomposition through LAPACK, and its back-substitution.
//
// svdcmp's one dispatch point sends tall matrices with few columns to the tall
// path (svd_tall.cc) and every other shape to the general path here, which is
// the primary code: the tall path is held to it by the kit's tests.
//
// General path. NRMat keeps A (m x n) row by row, which is exactly the
// column-major storage of B = A^T (n x m, leading dimension n). LAPACK factors
// B = U_B * S * V_B^T; transposing gives A = V_B * S * U_B^T, so
//   U_A = V_B  (its transpose V_B^T, as LAPACK writes it column-major, is V_B
//               row-major: it can be written straight into the caller's U),
//   V_A = U_B  (column-major n x n, transposed once into the caller's V).
// No m x n transposition is ever made. From order kDivideAndConquerMinOrder
// on, the bidiagonal SVD with vectors is LAPACK's divide and conquer (dgesdd),
// several times faster there than the implicit QR iteration of dgesvd, whose
// accumulation of the rotations into the vectors costs most of the time;
// below it dgesvd. Should dgesdd fail to converge, dgesvd is tried on the same
// matrix before the kit gives up.
// Sources: J. Demmel, Applied Numerical Linear Algebra (1997), 5.4 (the
// bidiagonal QR iteration) and 5.3.3 (divide and conquer); M. Gu and
// S. C. Eisenstat, SIAM J. Matrix Anal. Appl. 16 (1995) 79-92.
#include <lapacke.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "kit/nr.h"
#include "kit/svd_internal.h"

namespace nms::kit::svd {
namespace {

using nms::kit::svd::Driver;
using nms::kit::svd::kNoConvergence;

// One pass over A: false when an element is not finite; else amax is the
// largest magnitude.
bool ScanFinite(const NRMat<double>& a, double& amax) {
  amax = 0.0;
  const int m = a.nrows();
  const int n = a.ncols();
  if (m == 0 || n == 0) return true;
  const double* p = a[0];
  const std::size_t count = static_cast<std::size_t>(m) * n;
  double big = 0.0;
  bool finite = true;
  for (std::size_t k = 0; k < count; ++k) {
    const double x = std::fabs(p[k]);
    finite = finite && x <= 1.79769313486231570815e308;  // false for inf and nan
    big = x > big ? x : big;
  }
  amax = big;
  return finite;
}

void SetIdentity(NRMat<double>& v) {
  for (int i = 0; i < v.nrows(); ++i) {
    for (int j = 0; j < v.ncols(); ++j) v[i][j] = (i == j) ? 1.0 : 0.0;
  }
}

// LAPACK's SVD of B = A^T (n x m column-major in b, destroyed) with the
// vectors: s gets the k = min(m, n) singular values, ub U_B (n x n), and
// vbt V_B^T (k x m, leading dimension k). Returns LAPACK's info.
int FactorTransposed(bool divide_and_conquer, int m, int n, double* b, double* s, double* ub,
                     double* vbt) {
  const int k = m < n ? m : n;
  // m >= n: V_B^T is n x m, U_B n x n, the thin factors. m < n: U_B must be
  // the whole n x n orthogonal matrix, and V_B^T is m x m.
  if (divide_and_conquer) {
    return LAPACKE_dgesdd(LAPACK_COL_MAJOR, m >= n ? 'S' : 'A', n, m, b, n, s, ub, n, vbt, k);
  }
  std::vector<double> superb(k > 1 ? k - 1 : 1);
  return LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'A', m >= n ? 'S' : 'A', n, m, b, n, s, ub, n, vbt,
                        k, superb.data());
}

// The general path: A (m x n, m, n >= 1, all finite) in `a`, U out in `a`,
// w and V out.
void GeneralFactor(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v, Driver driver) {
  const int m = a.nrows();
  const int n = a.ncols();
  const int k = m < n ? m : n;  // number of singular values LAPACK returns
  const std::size_t mn = static_cast<std::size_t>(m) * n;
  const bool divide_and_conquer =
      driver == Driver::kDivideAndConquer ||
      (driver == Driver::kBySize && k >= nms::kit::svd::kDivideAndConquerMinOrder);
  // For m >= n, V_B^T (n x m) goes directly into U_A's storage.
  std::vector<double> wide_vbt(m < n ? static_cast<std::size_t>(m) * m : 0);
  double* vbt = m >= n ? a[0] : wide_vbt.data();
  std::vector<double> b(a[0], a[0] + mn);
  std::vector<double> s(k);
  std::vector<double> ub(static_cast<std::size_t>(n) * n);  // U_B, n x n

  // dgesdd may leave `a` spoilt when it fails (for m >= n it writes there):
  // the fallback starts again from a copy of A.
  std::vector<double> saved;
  if (divide_and_conquer) saved = b;
  int info = FactorTransposed(divide_and_conquer, m, n, b.data(), s.data(), ub.data(), vbt);
  if (info != 0 && divide_and_conquer) {
    b = saved;
    info = FactorTransposed(false, m, n, b.data(), s.data(), ub.data(), vbt);
  }
  if (info != 0) NR::nrerror(kNoConvergence);

  if (m < n) {
    // U_A is V_B padded with zero columns.
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) {
        a[i][j] = j < m ? wide_vbt[static_cast<std::size_t>(i) * m + j] : 0.0;
      }
    }
  }
  for (int j = 0; j < k; ++j) w[j] = s[j];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) v[i][j] = ub[static_cast<std::size_t>(j) * n + i];
  }
}

}  // namespace


bool PrepareFactors(const NRMat<double>& a, NRVec<double>& w, NRMat<double>& v,
                    double& amax) {
  const int n = a.ncols();
  if (w.size() != n || v.nrows() != n || v.ncols() != n) {
    NR::nrerror("svdcmp: w must have n elements and v must be n x n");
  }
  if (!ScanFinite(a, amax)) NR::nrerror(kNoConvergence);
  for (int j = 0; j < n; ++j) w[j] = 0.0;
  if (a.nrows() == 0 || n == 0) {
    SetIdentity(v);
    return false;
  }
  return true;
}

void SvdcmpGeneral(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v, Driver driver) {
  double amax = 0.0;
  if (PrepareFactors(a, w, v, amax)) GeneralFactor(a, w, v, driver);
}

}  // namespace nms::kit::svd

namespace NR {

void svdcmp(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) {
  double amax = 0.0;
  if (!nms::kit::svd::PrepareFactors(a, w, v, amax)) return;
  if (nms::kit::svd::UseTallPath(a.nrows(), a.ncols())) {
    nms::kit::svd::TallFactor(a, amax, w, v);
  } else {
    nms::kit::svd::GeneralFactor(a, w, v, nms::kit::svd::Driver::kBySize);
  }
}

void svdvals(const NRMat<double>& a, NRVec<double>& w) {
  const int m = a.nrows();
  const int n = a.ncols();
  if (w.size() != n) nrerror("svdvals: w must have n elements");
  double amax = 0.0;
  if (!nms::kit::svd::ScanFinite(a, amax)) nrerror(nms::kit::svd::kNoConvergence);
  for (int j = 0; j < n; ++j) w[j] = 0.0;
  if (m == 0 || n == 0) return;
  const int k = m < n ? m : n;
  const std::size_t mn = static_cast<std::size_t>(m) * n;
  // B = A^T column-major, as in the general path; its values are A's.
  std::vector<double> b(a[0], a[0] + mn);
  std::vector<double> s(k);
  int info = LAPACKE_dgesdd(LAPACK_COL_MAJOR, 'N', n, m, b.data(), n, s.data(), nullptr, 1,
                            nullptr, 1);
  if (info != 0) {
    b.assign(a[0], a[0] + mn);
    std::vector<double> superb(k > 1 ? k - 1 : 1);
    info = LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'N', 'N', n, m, b.data(), n, s.data(), nullptr, 1,
                          nullptr, 1, superb.data());
  }
  if (info != 0) nrerror(nms::kit::svd::kNoConvergence);
  for (int j = 0; j < k; ++j) w[j] = s[j];
}

void svbksb(const NRMat<double>& u, const NRVec<double>& w,
            const NRMat<double>& v, const NRVec<double>& b, NRVec<double>& x) {
  const int m = u.nrows();
  const int n = u.ncols();
  // All n sums of u[i][j]*b[i] in one pass over the rows of u; each is still
  // formed in ascending i.
  std::vector<double> t(n, 0.0);
  for (int i = 0; i < m; ++i) {
    const double* row = u[i];
    const double bi = b[i];
    for (int j = 0; j < n; ++j) t[j] += row[j] * bi;
  }
  for (int j = 0; j < n; ++j) t[j] = w[j] == 0.0 ? 0.0 : t[j] / w[j];
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += v[i][j] * t[j];
    x[i] = sum;
  }
}

}  // namespace NR
