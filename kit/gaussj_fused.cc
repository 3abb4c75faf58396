// gaussj's elimination with the pivot search fused into the exchange step:
// while the exchange on pivot column c updates row i, the row (if not yet
// pivoted) is searched right away for the largest magnitude among the
// columns not yet pivoted. The rows are met in ascending order and the
// columns within a row in ascending order, as in the plain search, and a
// candidate replaces the best only when strictly larger, so the pivots, the
// arithmetic and the results are those of the plain form. The exchange pass
// itself is one of the forms of gaussj_fast.h, chosen by the caller.
#include <cmath>
#include <utility>
#include <vector>

#include "kit/gaussj_internal.h"
#include "kit/nr.h"

namespace nms::kit {
namespace {

// Two doubles handled as one value, and two 64-bit integers; every operation
// on them is the element-wise operation.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
typedef long long PairBits __attribute__((vector_size(2 * sizeof(long long))));

#include "kit/gaussj_exchange_impl.h"

struct Pivot {
  int row;
  int col;
};

void SwapRows(NRMat<double>& a, int r, int s) {
  double* x = a[r];
  double* y = a[s];
  for (int j = 0; j < a.ncols(); ++j) std::swap(x[j], y[j]);
}

void SwapColumns(NRMat<double>& a, int r, int s) {
  for (int i = 0; i < a.nrows(); ++i) std::swap(a[i][r], a[i][s]);
}

}  // namespace

void ExchangeTwoWide(const ExchangePass& pass, PivotSearch& search) {
  Exchange<Pair, PairBits, 2>::Run(pass, search);
}

#if defined(NMS_GAUSSJ_AVX2)
bool HaveGaussjAvx2Kernel() { return __builtin_cpu_supports("avx2"); }
#else
// Without the AVX2 file in the build, the four-wide form is never chosen.
bool HaveGaussjAvx2Kernel() { return false; }
void ExchangeAvx2(const ExchangePass& pass, PivotSearch& search) { ExchangeTwoWide(pass, search); }
#endif

void GaussJordanFused(NRMat<double>& a, NRMat<double>& b, ExchangeFn exchange) {
  const int n = a.nrows();
  if (n == 0) return;
  // Interchanges move elements, never rows: the row starts stay valid.
  std::vector<double*> a_rows(static_cast<std::size_t>(n)), b_rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    a_rows[static_cast<std::size_t>(i)] = a[i];
    b_rows[static_cast<std::size_t>(i)] = b[i];
  }
  std::vector<unsigned char> free_row(static_cast<std::size_t>(n), 1);
  std::vector<unsigned long long> free_mask(static_cast<std::size_t>(n), ~0ULL);
  std::vector<int> free_columns;  // the columns not yet pivoted, ascending
  for (int j = 0; j < n; ++j) free_columns.push_back(j);
  std::vector<Pivot> swaps;
  swaps.reserve(static_cast<std::size_t>(n));

  // The first pivot: every row and column is free.
  PivotSearch search{-1, -1, 0.0};
  const ExchangePass all{a_rows.data(), b_rows.data(), n, b.ncols(), 0, free_row.data(),
                         free_columns.data(), n, free_mask.data()};
  for (int i = 0; i < n; ++i) Exchange<Pair, PairBits, 2>::SearchOneByOne(a[i], i, all, search);
  Pivot p{search.row, search.col};
  for (int step = 0; step < n; ++step) {
    if (a[p.row][p.col] == 0.0) NR::nrerror("gaussj: Singular Matrix");
    if (p.row != p.col) {
      SwapRows(a, p.row, p.col);
      SwapRows(b, p.row, p.col);
    }
    swaps.push_back(p);
    // The pivot's column, and so its row on the diagonal, is pivoted.
    free_row[static_cast<std::size_t>(p.col)] = 0;
    free_mask[static_cast<std::size_t>(p.col)] = 0;
    for (std::size_t f = 0; f < free_columns.size(); ++f) {
      if (free_columns[f] == p.col) {
        free_columns.erase(free_columns.begin() + static_cast<std::ptrdiff_t>(f));
        break;
      }
    }

    double* pivot_row = a[p.col];
    double* pivot_rhs = b[p.col];
    const double inverse = 1.0 / pivot_row[p.col];
    pivot_row[p.col] = 1.0;
    for (int j = 0; j < n; ++j) pivot_row[j] *= inverse;
    for (int j = 0; j < b.ncols(); ++j) pivot_rhs[j] *= inverse;

    search = PivotSearch{-1, -1, 0.0};
    exchange(ExchangePass{a_rows.data(), b_rows.data(), n, b.ncols(), p.col, free_row.data(),
                          free_columns.data(), static_cast<int>(free_columns.size()),
                          free_mask.data()},
             search);
    p = Pivot{search.row, search.col};
  }

  // The row swaps made A into P*A, whose inverse is A^-1 * P^T: undo them as
  // column swaps, the last one first.
  for (int s = n - 1; s >= 0; --s) {
    const Pivot& q = swaps[static_cast<std::size_t>(s)];
    if (q.row != q.col) SwapColumns(a, q.row, q.col);
  }
}

}  // namespace nms::kit
