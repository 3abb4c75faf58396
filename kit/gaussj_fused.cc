// gaussj's elimination with the pivot search fused into the exchange step:
// while the exchange on pivot column c updates row i, the row (if not yet
// pivoted) is searched right away for the largest magnitude among the
// columns not yet pivoted. The rows are met in ascending order and the
// columns within a row in ascending order, as in the plain search, and a
// candidate replaces the best only when strictly larger, so the pivots, the
// arithmetic and the results are those of the plain form.
#include <cmath>
#include <utility>
#include <vector>

#include "kit/gaussj_internal.h"
#include "kit/nr.h"

namespace NR {
namespace nr_internal {
namespace {

struct Pivot {
  int row;
  int col;
};

// The running search for the largest magnitude (the first met on ties).
struct Search {
  Pivot best{-1, -1};
  double largest = 0.0;

  void Row(const double* row, int i, const std::vector<int>& free_columns) {
    for (const int j : free_columns) {
      const double candidate = std::fabs(row[j]);
      if (best.row < 0 || candidate > largest) {
        largest = candidate;
        best = {i, j};
      }
    }
  }
};

void SwapRows(NRMat<double>& a, int r, int s) {
  double* x = a[r];
  double* y = a[s];
  for (int j = 0; j < a.ncols(); ++j) std::swap(x[j], y[j]);
}

void SwapColumns(NRMat<double>& a, int r, int s) {
  for (int i = 0; i < a.nrows(); ++i) std::swap(a[i][r], a[i][s]);
}

// The exchange step on the pivot a[c][c] (already on the diagonal), the
// search for the next pivot done on the way. `used` already marks column c.
Pivot ExchangeAndSearch(NRMat<double>& a, NRMat<double>& b, int c, const std::vector<bool>& used,
                        const std::vector<int>& free_columns) {
  const int n = a.nrows();
  const int k = b.ncols();
  double* pivot_row = a[c];
  double* pivot_rhs = b[c];
  const double inverse = 1.0 / pivot_row[c];
  pivot_row[c] = 1.0;
  for (int j = 0; j < n; ++j) pivot_row[j] *= inverse;
  for (int j = 0; j < k; ++j) pivot_rhs[j] *= inverse;

  Search search;
  for (int i = 0; i < n; ++i) {
    if (i == c) continue;
    double* row = a[i];
    const double factor = row[c];
    if (factor != 0.0) {
      double* rhs = b[i];
      row[c] = 0.0;
      for (int j = 0; j < n; ++j) row[j] -= factor * pivot_row[j];
      for (int j = 0; j < k; ++j) rhs[j] -= factor * pivot_rhs[j];
    }
    if (!used[static_cast<std::size_t>(i)]) search.Row(row, i, free_columns);
  }
  return search.best;
}

}  // namespace

void GaussJordanFused(NRMat<double>& a, NRMat<double>& b) {
  const int n = a.nrows();
  if (n == 0) return;
  std::vector<bool> used(static_cast<std::size_t>(n), false);
  std::vector<int> free_columns;  // the columns not yet pivoted, ascending
  for (int j = 0; j < n; ++j) free_columns.push_back(j);
  std::vector<Pivot> swaps;
  swaps.reserve(static_cast<std::size_t>(n));

  Search first;
  for (int i = 0; i < n; ++i) first.Row(a[i], i, free_columns);
  Pivot p = first.best;
  for (int step = 0; step < n; ++step) {
    if (a[p.row][p.col] == 0.0) nrerror("gaussj: Singular Matrix");
    if (p.row != p.col) {
      SwapRows(a, p.row, p.col);
      SwapRows(b, p.row, p.col);
    }
    swaps.push_back(p);
    used[static_cast<std::size_t>(p.col)] = true;
    for (std::size_t f = 0; f < free_columns.size(); ++f) {
      if (free_columns[f] == p.col) {
        free_columns.erase(free_columns.begin() + static_cast<std::ptrdiff_t>(f));
        break;
      }
    }
    p = ExchangeAndSearch(a, b, p.col, used, free_columns);
  }

  // The row swaps made A into P*A, whose inverse is A^-1 * P^T: undo them as
  // column swaps, the last one first.
  for (int s = n - 1; s >= 0; --s) {
    const Pivot& q = swaps[static_cast<std::size_t>(s)];
    if (q.row != q.col) SwapColumns(a, q.row, q.col);
  }
}

}  // namespace nr_internal
}  // namespace NR
