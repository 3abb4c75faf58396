// Singular value decomposition through LAPACK, and its back-substitution.
//
// svdcmp's one dispatch point sends tall matrices with few columns to the tall
// path (svd_fast.cc) and every other shape to the general path here, which is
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
//
// Graded matrices. dgesdd finds every singular value to within a small
// multiple of eps*sigma_max, which is all an ungraded matrix determines. A
// matrix graded by rows or columns, A = D*B or B*D with B well-conditioned,
// determines even its smallest values to about eps*cond(B) relative, and
// dgesvd finds them so once the grading runs downwards (the bidiagonal
// reduction then keeps each value's relative accuracy, and the bidiagonal QR
// iteration finds the values of a bidiagonal matrix to high relative
// accuracy). So a matrix whose row or column lengths spread by more than
// GradingRatio(m, n) has its rows and its columns put in order of decreasing
// length (an exact permutation) and goes to dgesvd: from order
// kDivideAndConquerMinOrder on beyond kGradingRatio, below it beyond the
// larger ratio under which dgesvd on A as given stays within the same bound
// (svd_internal.h). The tall path tests its triangle's columns the same way
// (svd_fast.cc). svdvals sorts beyond kGradingRatio at every order.
// Sources: J. Demmel, Applied Numerical Linear Algebra (1997), 5.4 (the
// bidiagonal QR iteration) and 5.3.3 (divide and conquer); M. Gu and
// S. C. Eisenstat, SIAM J. Matrix Anal. Appl. 16 (1995) 79-92; J. Demmel and
// W. Kahan, SIAM J. Sci. Stat. Comput. 11 (1990) 873-912 (relative accuracy
// of the bidiagonal QR iteration); J. Demmel and K. Veselic, SIAM J. Matrix
// Anal. Appl. 13 (1992) 1204-1245 (what a graded matrix determines).
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "kit/nr.h"
#include "kit/svd_internal.h"

namespace nms::kit::svd {

bool ScanFiniteElements(const double* p, std::size_t count, double& amax) {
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

namespace {

// One pass over A: false when an element is not finite; else amax is the
// largest magnitude.
bool ScanFinite(const NRMat<double>& a, double& amax) {
  amax = 0.0;
  if (a.nrows() == 0 || a.ncols() == 0) return true;
  return ScanFiniteElements(a[0], static_cast<std::size_t>(a.nrows()) * a.ncols(), amax);
}

void SetIdentity(NRMat<double>& v) {
  for (int i = 0; i < v.nrows(); ++i) {
    for (int j = 0; j < v.ncols(); ++j) v[i][j] = (i == j) ? 1.0 : 0.0;
  }
}

// The Euclidean lengths of the rows and of the columns of A (m, n >= 1, all
// finite, largest magnitude amax), each divided by the same power of two near
// amax so that no square overflows. Elements below about 2^-537 of amax add
// nothing (their squares underflow); a row or column of such elements alone
// is far below the rest, and graded either way.
void RowAndColumnLengths(const NRMat<double>& a, double amax, std::vector<double>& rows,
                         std::vector<double>& cols) {
  const int m = a.nrows();
  const int n = a.ncols();
  int e = 0;
  std::frexp(amax, &e);
  const double scale = amax > 0.0 ? std::ldexp(1.0, -e) : 1.0;
  rows.assign(m, 0.0);
  cols.assign(n, 0.0);
  for (int i = 0; i < m; ++i) {
    const double* row = a[i];
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
      const double x = row[j] * scale;
      sum += x * x;
      cols[j] += x * x;
    }
    rows[i] = std::sqrt(sum);
  }
  for (int j = 0; j < n; ++j) cols[j] = std::sqrt(cols[j]);
}

// Whether the lengths spread by more than `ratio`.
bool Spread(const std::vector<double>& lengths, double ratio) {
  const auto [lo, hi] = std::minmax_element(lengths.begin(), lengths.end());
  return *hi > ratio * *lo;
}

// The indices 0..count-1 in order of decreasing length, ties in index order.
std::vector<int> DecreasingOrder(const std::vector<double>& lengths) {
  std::vector<int> order(lengths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return lengths[x] > lengths[y]; });
  return order;
}

// A with its rows and columns taken in the given orders: p[i][j] =
// a[rows[i]][cols[j]].
NRMat<double> Permuted(const NRMat<double>& a, const std::vector<int>& rows,
                       const std::vector<int>& cols) {
  const int m = a.nrows();
  const int n = a.ncols();
  NRMat<double> p(m, n);
  for (int i = 0; i < m; ++i) {
    const double* from = a[rows[i]];
    for (int j = 0; j < n; ++j) p[i][j] = from[cols[j]];
  }
  return p;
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
  return LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'A', m >= n ? 'S' : 'A', n, m, b, n, s, ub, n, vbt, k,
                        superb.data());
}

void GeneralFactor(NRMat<double>& a, double amax, NRVec<double>& w, NRMat<double>& v,
                   Driver driver);

// dgesvd on P_r*A*P_c, the rows and the columns of A (m, n >= 1, all finite,
// largest magnitude amax) in order of decreasing length (row_lengths and
// col_lengths, as RowAndColumnLengths gives them); its factors permuted back
// give U out in `a`, w and V out.
void SortedFactor(NRMat<double>& a, double amax, const std::vector<double>& row_lengths,
                  const std::vector<double>& col_lengths, NRVec<double>& w, NRMat<double>& v) {
  const int n = a.ncols();
  const std::vector<int> rows = DecreasingOrder(row_lengths);
  const std::vector<int> cols = DecreasingOrder(col_lengths);
  // P = A[rows][cols] = U_P * S * V_P^T, so A = U * S * V^T with row rows[i]
  // of U equal to row i of U_P and row cols[j] of V to row j of V_P.
  NRMat<double> p = Permuted(a, rows, cols);
  NRMat<double> vp(n, n);
  GeneralFactor(p, amax, w, vp, Driver::kQrIteration);
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < n; ++j) a[rows[i]][j] = p[i][j];
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) v[cols[i]][j] = vp[i][j];
  }
}

// The general path: A (m x n, m, n >= 1, all finite, largest magnitude amax)
// in `a`, U out in `a`, w and V out.
void GeneralFactor(NRMat<double>& a, double amax, NRVec<double>& w, NRMat<double>& v,
                   Driver driver) {
  const int m = a.nrows();
  const int n = a.ncols();
  const int k = m < n ? m : n;  // number of singular values LAPACK returns
  const std::size_t mn = static_cast<std::size_t>(m) * n;
  if (driver == Driver::kSortedQrIteration || driver == Driver::kBySize) {
    std::vector<double> rows, cols;
    RowAndColumnLengths(a, amax, rows, cols);
    const double ratio = GradingRatio(m, n);
    if (driver == Driver::kSortedQrIteration || Spread(rows, ratio) || Spread(cols, ratio)) {
      SortedFactor(a, amax, rows, cols, w, v);
      return;
    }
  }
  const bool divide_and_conquer = driver == Driver::kDivideAndConquer ||
                                  (driver == Driver::kBySize && k >= kDivideAndConquerMinOrder);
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

bool Graded(const NRMat<double>& a, double amax) {
  if (a.nrows() == 0 || a.ncols() == 0) return false;
  std::vector<double> rows, cols;
  RowAndColumnLengths(a, amax, rows, cols);
  const double ratio = GradingRatio(a.nrows(), a.ncols());
  return Spread(rows, ratio) || Spread(cols, ratio);
}

bool FactorIfColumnsGraded(NRMat<double>& r, int m, NRVec<double>& w, NRMat<double>& v) {
  double amax = 0.0;
  ScanFinite(r, amax);
  std::vector<double> rows, cols;
  RowAndColumnLengths(r, amax, rows, cols);
  if (!Spread(cols, GradingRatio(m, r.ncols()))) return false;
  SortedFactor(r, amax, rows, cols, w, v);
  return true;
}

bool PrepareFactors(const NRMat<double>& a, NRVec<double>& w, NRMat<double>& v, double& amax) {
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

void SvdcmpPlain(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v, Driver driver) {
  double amax = 0.0;
  if (PrepareFactors(a, w, v, amax)) GeneralFactor(a, amax, w, v, driver);
}

}  // namespace nms::kit::svd

namespace NR {

void svdcmp(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v) {
  namespace svd = nms::kit::svd;
  double amax = 0.0;
  if (!svd::PrepareFactors(a, w, v, amax)) return;
  if (svd::UseTallPath(a.nrows(), a.ncols())) {
    svd::TallFactor(a, amax, w, v);
  } else {
    svd::GeneralFactor(a, amax, w, v, svd::Driver::kBySize);
  }
}

void svdvals(const NRMat<double>& a, NRVec<double>& w) {
  namespace svd = nms::kit::svd;
  const int m = a.nrows();
  const int n = a.ncols();
  if (w.size() != n) nrerror("svdvals: w must have n elements");
  double amax = 0.0;
  if (!svd::ScanFinite(a, amax)) nrerror(svd::kNoConvergence);
  for (int j = 0; j < n; ++j) w[j] = 0.0;
  if (m == 0 || n == 0) return;
  const int k = m < n ? m : n;
  const std::size_t mn = static_cast<std::size_t>(m) * n;
  // B = A^T column-major, as in the general path; its values are A's. A
  // graded matrix is taken with its rows and columns sorted, as svdcmp takes
  // it: the permutation leaves the values as they are.
  std::vector<double> rows, cols;
  svd::RowAndColumnLengths(a, amax, rows, cols);
  const bool graded =
      svd::Spread(rows, svd::kGradingRatio) || svd::Spread(cols, svd::kGradingRatio);
  NRMat<double> sorted;
  if (graded) sorted = svd::Permuted(a, svd::DecreasingOrder(rows), svd::DecreasingOrder(cols));
  const double* data = graded ? sorted[0] : a[0];
  std::vector<double> b(data, data + mn);
  std::vector<double> s(k);
  int info =
      LAPACKE_dgesdd(LAPACK_COL_MAJOR, 'N', n, m, b.data(), n, s.data(), nullptr, 1, nullptr, 1);
  if (info != 0) {
    b.assign(data, data + mn);
    std::vector<double> superb(k > 1 ? k - 1 : 1);
    info = LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'N', 'N', n, m, b.data(), n, s.data(), nullptr, 1,
                          nullptr, 1, superb.data());
  }
  if (info != 0) nrerror(svd::kNoConvergence);
  for (int j = 0; j < k; ++j) w[j] = s[j];
}

void SvbksbAccumulate(const double* u, int count, int n, const double* b, double* t) {
  for (int i = 0; i < count; ++i) {
    const double* row = u + static_cast<std::size_t>(i) * n;
    const double bi = b[i];
    for (int j = 0; j < n; ++j) t[j] += row[j] * bi;
  }
}

void SvbksbFinish(int n, const NRVec<double>& w, const NRMat<double>& v, double* t,
                  NRVec<double>& x) {
  for (int j = 0; j < n; ++j) t[j] = w[j] == 0.0 ? 0.0 : t[j] / w[j];
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += v[i][j] * t[j];
    x[i] = sum;
  }
}

void svbksb(const NRMat<double>& u, const NRVec<double>& w, const NRMat<double>& v,
            const NRVec<double>& b, NRVec<double>& x) {
  const int m = u.nrows();
  const int n = u.ncols();
  // All n sums of u[i][j]*b[i] in one pass over the rows of u; each is still
  // formed in ascending i.
  std::vector<double> t(n, 0.0);
  if (m > 0 && n > 0) SvbksbAccumulate(u[0], m, n, &b[0], t.data());
  SvbksbFinish(n, w, v, t.data(), x);
}

}  // namespace NR
