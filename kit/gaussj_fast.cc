// gaussj's elimination with the pivot search fused into the exchange step:
// while the exchange on pivot column c updates row i, the row (if not yet
// pivoted) is searched right away for the largest magnitude among the
// columns not yet pivoted. The rows are met in ascending order and the
// columns within a row in ascending order, as in the plain search, and a
// candidate replaces the best only when strictly larger, so the pivots, the
// arithmetic and the results are those of the plain form. The exchange pass
// itself is the kernel table's.
#include <cstddef>
#include <vector>

#include "kit/gaussj_internal.h"
#include "kit/nr.h"

namespace nms::kit {

void GaussJordanFast(NRMat<double>& a, NRMat<double>& b, const kernels::Kernels& kernels) {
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
  Pivot p = ChoosePivot(a, std::vector<bool>(static_cast<std::size_t>(n), false));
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

    ScalePivotRow(a, b, p.col);
    kernels::PivotSearch search{-1, -1, 0.0};
    kernels.gaussj(kernels::GaussjPass{a_rows.data(), b_rows.data(), n, b.ncols(), p.col,
                                       free_row.data(), free_columns.data(),
                                       static_cast<int>(free_columns.size()), free_mask.data()},
                   search);
    p = Pivot{search.row, search.col};
  }
  UndoSwaps(a, swaps);
}

}  // namespace nms::kit
