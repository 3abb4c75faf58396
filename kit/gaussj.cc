// Gauss-Jordan elimination with complete pivoting, inverting in place.
//
// Each step picks, among the rows and columns not yet used as pivots, the
// element of largest magnitude, swaps its row onto the diagonal position of
// its column (the same swap is applied to the right-hand sides) and performs
// one exchange step on that column: the pivot row is divided by the pivot,
// whose place receives 1/pivot, and the column is eliminated from every other
// row, whose place in the column receives the negated multiple of 1/pivot.
// After n steps the matrix holds the inverse of the row-permuted matrix; the
// row swaps are then undone as column swaps in reverse order.
//
// Complete pivoting keeps the multipliers bounded, but the method is not
// backward stable as LU is: its residual may grow with the condition number
// (Kahan's matrix of order 60 shows a ratio near 3e3 where LU's is 2e-3).
#include <cmath>
#include <utility>
#include <vector>

#include "kit/gaussj_internal.h"
#include "kit/nr.h"

namespace nms::kit {
namespace {

// The second half of the exchange step on the pivot column c: the column is
// eliminated from every other row whose element in it is not zero.
void EliminateColumn(NRMat<double>& a, NRMat<double>& b, int c) {
  const int n = a.nrows();
  const int k = b.ncols();
  const double* pivot_row = a[c];
  const double* pivot_rhs = b[c];
  for (int i = 0; i < n; ++i) {
    if (i == c) continue;
    double* row = a[i];
    double* rhs = b[i];
    const double factor = row[c];
    if (factor == 0.0) continue;
    row[c] = 0.0;
    for (int j = 0; j < n; ++j) row[j] -= factor * pivot_row[j];
    for (int j = 0; j < k; ++j) rhs[j] -= factor * pivot_rhs[j];
  }
}

}  // namespace

Pivot ChoosePivot(const NRMat<double>& a, const std::vector<bool>& used) {
  const int n = a.nrows();
  Pivot best{-1, -1};
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    if (used[i]) continue;
    const double* row = a[i];
    for (int j = 0; j < n; ++j) {
      if (used[j]) continue;
      const double candidate = std::fabs(row[j]);
      if (best.row < 0 || candidate > largest) {
        largest = candidate;
        best = {i, j};
      }
    }
  }
  return best;
}

void ScalePivotRow(NRMat<double>& a, NRMat<double>& b, int c) {
  double* pivot_row = a[c];
  double* pivot_rhs = b[c];
  const double inverse = 1.0 / pivot_row[c];
  pivot_row[c] = 1.0;
  for (int j = 0; j < a.nrows(); ++j) pivot_row[j] *= inverse;
  for (int j = 0; j < b.ncols(); ++j) pivot_rhs[j] *= inverse;
}

void GaussJordanPlain(NRMat<double>& a, NRMat<double>& b) {
  const int n = a.nrows();
  std::vector<bool> used(static_cast<std::size_t>(n), false);
  std::vector<Pivot> swaps;
  swaps.reserve(static_cast<std::size_t>(n));

  for (int step = 0; step < n; ++step) {
    const Pivot p = ChoosePivot(a, used);
    if (a[p.row][p.col] == 0.0) NR::nrerror("gaussj: Singular Matrix");
    if (p.row != p.col) {
      SwapRows(a, p.row, p.col);
      SwapRows(b, p.row, p.col);
    }
    swaps.push_back(p);
    used[static_cast<std::size_t>(p.col)] = true;
    ScalePivotRow(a, b, p.col);
    EliminateColumn(a, b, p.col);
  }
  UndoSwaps(a, swaps);
}

}  // namespace nms::kit

namespace NR {

// The one dispatch point: the elimination that finds each next pivot while it
// updates the rows, by the widest kernels the processor runs; it gives the
// plain form's bits.
void gaussj(NRMat<double>& a, NRMat<double>& b) {
  const int n = a.nrows();
  if (a.ncols() != n) nrerror("gaussj: the matrix is not square");
  if (b.nrows() != n) nrerror("gaussj: the right-hand sides do not match the matrix");
  nms::kit::GaussJordanFast(a, b, nms::kit::kernels::Active());
}

}  // namespace NR
