// LU decomposition with partial pivoting and the matching triangular solves.
//
// Gaussian elimination with partial (row) pivoting, Golub & Van Loan, Matrix
// Computations, 4th ed., Alg. 3.4.1, written for the row-major NRMat: at step
// k the row with the largest |a[i][k]|, i >= k, is swapped into row k, the
// multipliers a[i][k] / a[k][k] are stored in place of the eliminated
// elements, and the trailing block is updated row by row.
#include <cmath>
#include <utility>

#include "kit/lu_internal.h"
#include "kit/nr.h"

namespace {

// True when row i of the leading n x n block of a holds only zeros.
bool RowIsZero(const NRMat<double>& a, int i, int n) {
  const double* row = a[i];
  for (int j = 0; j < n; ++j) {
    if (row[j] != 0.0) return false;
  }
  return true;
}

}  // namespace

namespace nms::kit {

void EliminatePlain(NRMat<double>& a, int n, int k0, int k1, NRVec<int>& indx, double& d) {
  for (int k = k0; k < k1; ++k) {
    const int p = PivotRow(a, k, n);
    indx[k] = p;
    if (p != k) {
      SwapRows(a, p, k, n);
      d = -d;
    }
    double* pivot_row = a[k];
    if (pivot_row[k] == 0.0) pivot_row[k] = kTinyPivot;
    const double pivot = pivot_row[k];

    for (int i = k + 1; i < n; ++i) {
      double* row = a[i];
      const double multiplier = row[k] / pivot;
      row[k] = multiplier;
      for (int j = k + 1; j < k1; ++j) row[j] -= multiplier * pivot_row[j];
    }
  }
}

}  // namespace nms::kit

namespace NR {

// The one dispatch point: the blocked elimination above one block, its
// corrections by the widest kernels the processor runs; the plain
// elimination below one block. Both make the same pivot choices and give the
// same bits.
void ludcmp(NRMat<double>& a, NRVec<int>& indx, double& d) {
  const int n = a.nrows();
  if (a.ncols() < n) nrerror("ludcmp: the matrix has fewer columns than rows");
  if (indx.size() != n) nrerror("ludcmp: the permutation vector does not match the matrix");

  for (int i = 0; i < n; ++i) {
    if (RowIsZero(a, i, n)) nrerror("Singular matrix in routine ludcmp");
  }

  if (n > nms::kit::kLuBlock) {
    nms::kit::EliminateFast(a, n, indx, d, nms::kit::kernels::Active());
  } else {
    d = 1.0;
    nms::kit::EliminatePlain(a, n, 0, n, indx, d);
  }
}

void lubksb(const NRMat<double>& a, const NRVec<int>& indx, NRVec<double>& b) {
  const int n = a.nrows();
  if (a.ncols() < n || indx.size() != n || b.size() != n) {
    nrerror("lubksb: the factors, permutation and right-hand side do not match");
  }

  // Apply the interchanges in the order ludcmp made them: b becomes P*b.
  for (int k = 0; k < n; ++k) {
    const int p = indx[k];
    if (p < k || p >= n) nrerror("lubksb: the permutation vector is not one left by ludcmp");
    if (p != k) std::swap(b[k], b[p]);
  }

  // L*y = P*b, L unit lower triangular; each sum runs over j ascending.
  for (int i = 1; i < n; ++i) {
    const double* row = a[i];
    double sum = b[i];
    for (int j = 0; j < i; ++j) sum -= row[j] * b[j];
    b[i] = sum;
  }

  // U*x = y, from the last row up; each sum runs over j ascending.
  for (int i = n - 1; i >= 0; --i) {
    const double* row = a[i];
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= row[j] * b[j];
    b[i] = sum / row[i];
  }
}

}  // namespace NR
