// Internal to the cross-checks: not installed.
//
// Test support for the reference cross-checks: LAPACK's own solves,
// factorisations and singular values (through LAPACKE, row-major), on copies
// of the kit's matrices. Not part of any library.
#ifndef NMS_CROSSCHECK_REF_LAPACK_H_
#define NMS_CROSSCHECK_REF_LAPACK_H_

#include <lapacke.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "kit/nrtypes.h"

namespace nms::crosscheck {

inline std::vector<double> RowMajor(const NRMat<double>& a) {
  std::vector<double> e(static_cast<std::size_t>(a.nrows()) * a.ncols());
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) e[static_cast<std::size_t>(i) * a.ncols() + j] = a[i][j];
  }
  return e;
}

// The singular values of A, largest first (dgesdd, divide and conquer: a
// different algorithm from the kit's dgesvd). Empty when LAPACK fails.
inline std::vector<double> LapackSingularValues(const NRMat<double>& a) {
  const int m = a.nrows(), n = a.ncols();
  std::vector<double> e = RowMajor(a);
  std::vector<double> s(static_cast<std::size_t>(std::min(m, n)));
  // U and V^T are not computed for jobz = 'N'; LAPACKE still checks their
  // leading dimensions.
  std::vector<double> u(1), vt(1);
  if (LAPACKE_dgesdd(LAPACK_ROW_MAJOR, 'N', m, n, e.data(), n, s.data(), u.data(), m, vt.data(),
                     n) != 0) {
    return {};
  }
  return s;
}

// x = A \ b by LU with partial pivoting (dgesv). False when U is singular.
inline bool LapackLuSolve(const NRMat<double>& a, const NRVec<double>& b, NRVec<double>& x) {
  const int n = a.nrows();
  std::vector<double> e = RowMajor(a);
  std::vector<lapack_int> ipiv(static_cast<std::size_t>(n));
  std::vector<double> rhs(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rhs[i] = b[i];
  if (LAPACKE_dgesv(LAPACK_ROW_MAJOR, n, 1, e.data(), n, ipiv.data(), rhs.data(), 1) != 0) {
    return false;
  }
  for (int i = 0; i < n; ++i) x[i] = rhs[i];
  return true;
}

// X = A \ B column by column (dgesv), B n x k. False when U is singular.
inline bool LapackLuSolve(const NRMat<double>& a, const NRMat<double>& b, NRMat<double>& x) {
  const int n = a.nrows(), k = b.ncols();
  std::vector<double> e = RowMajor(a);
  std::vector<double> rhs = RowMajor(b);
  std::vector<lapack_int> ipiv(static_cast<std::size_t>(n));
  if (LAPACKE_dgesv(LAPACK_ROW_MAJOR, n, k, e.data(), n, ipiv.data(), rhs.data(), k) != 0) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < k; ++j) x[i][j] = rhs[static_cast<std::size_t>(i) * k + j];
  }
  return true;
}

// x = A \ b by Householder QR (dgels), A n x n of full rank. False when R is
// singular.
inline bool LapackQrSolve(const NRMat<double>& a, const NRVec<double>& b, NRVec<double>& x) {
  const int n = a.nrows();
  std::vector<double> e = RowMajor(a);
  std::vector<double> rhs(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rhs[i] = b[i];
  if (LAPACKE_dgels(LAPACK_ROW_MAJOR, 'N', n, n, 1, e.data(), n, rhs.data(), 1) != 0) {
    return false;
  }
  for (int i = 0; i < n; ++i) x[i] = rhs[i];
  return true;
}

// The determinant of A from dgetrf: the pivot sign times the diagonal of U,
// multiplied in long double in the order detmat uses (from the sign up,
// ascending). `in_range` tells whether every partial product, and so the
// result, lies within the normal range of double, where a double product in
// the same order cannot have overflowed or lost digits to underflow.
struct LapackDet {
  long double det = 0.0L;
  bool in_range = false;
};

inline LapackDet LapackDeterminant(const NRMat<double>& a) {
  const int n = a.nrows();
  std::vector<double> e = RowMajor(a);
  std::vector<lapack_int> ipiv(static_cast<std::size_t>(n));
  LapackDet r;
  const lapack_int info = LAPACKE_dgetrf(LAPACK_ROW_MAJOR, n, n, e.data(), n, ipiv.data());
  if (info < 0) return r;
  long double det = 1.0L;
  for (int i = 0; i < n; ++i) {
    if (ipiv[i] != i + 1) det = -det;
  }
  r.in_range = true;
  for (int i = 0; i < n; ++i) {
    det = static_cast<long double>(e[static_cast<std::size_t>(i) * n + i]) * det;
    const long double mag = std::fabs(det);
    if (mag > DBL_MAX || mag < DBL_MIN) r.in_range = false;
  }
  r.det = det;
  return r;
}

// The minimum-norm least-squares solution X of A*X = I (dgelsd), that is the
// pseudo-inverse of A, n x m, with every singular value at or below
// rcond * (the largest) taken as zero. False when LAPACK fails.
inline bool LapackPseudoInverse(const NRMat<double>& a, double rcond, NRMat<double>& p, int& rank) {
  const int m = a.nrows(), n = a.ncols();
  const int rows = std::max(m, n);
  std::vector<double> e = RowMajor(a);
  std::vector<double> b(static_cast<std::size_t>(rows) * m, 0.0);
  for (int i = 0; i < m; ++i) b[static_cast<std::size_t>(i) * m + i] = 1.0;
  std::vector<double> s(static_cast<std::size_t>(std::min(m, n)));
  lapack_int r = 0;
  if (LAPACKE_dgelsd(LAPACK_ROW_MAJOR, m, n, m, e.data(), n, b.data(), m, s.data(), rcond, &r) !=
      0) {
    return false;
  }
  rank = r;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) p[i][j] = b[static_cast<std::size_t>(i) * m + j];
  }
  return true;
}

}  // namespace nms::crosscheck

#endif  // NMS_CROSSCHECK_REF_LAPACK_H_
