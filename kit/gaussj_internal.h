// Internal to the kit: not installed.
//
// The two forms of gaussj's elimination, chosen in gaussj.cc, and the pieces
// they share. The kit's tests call both forms to compare them.
#ifndef NMS_KIT_GAUSSJ_INTERNAL_H_
#define NMS_KIT_GAUSSJ_INTERNAL_H_

#include <cstddef>
#include <utility>
#include <vector>

#include "kit/kernels/kernels.h"
#include "kit/nrtypes.h"

namespace nms::kit {

// The place of one pivot: its row before the interchange, and its column.
struct Pivot {
  int row;
  int col;
};

// Swaps rows r and s, all their columns.
inline void SwapRows(NRMat<double>& a, int r, int s) {
  double* x = a[r];
  double* y = a[s];
  for (int j = 0; j < a.ncols(); ++j) std::swap(x[j], y[j]);
}

// Swaps columns r and s, all their rows.
inline void SwapColumns(NRMat<double>& a, int r, int s) {
  for (int i = 0; i < a.nrows(); ++i) std::swap(a[i][r], a[i][s]);
}

// The row swaps made A into P*A, whose inverse is A^-1 * P^T: undoes them on
// the inverse as column swaps, the last one first.
inline void UndoSwaps(NRMat<double>& a, const std::vector<Pivot>& swaps) {
  for (std::size_t s = swaps.size(); s-- > 0;) {
    if (swaps[s].row != swaps[s].col) SwapColumns(a, swaps[s].row, swaps[s].col);
  }
}

// ChoosePivot: the element of largest magnitude in the rows and columns not
// yet pivoted, the first one met, row by row, on ties.
//   a     in  n x n.
//   used  in  size n; used[c] is true for a column already pivoted (whose
//             diagonal row is pivoted as well).
Pivot ChoosePivot(const NRMat<double>& a, const std::vector<bool>& used);

// ScalePivotRow: the first half of the exchange step on the pivot a[c][c],
// already on the diagonal: row c of a and of b is multiplied by 1/pivot, the
// pivot's place first set to 1 so that it receives 1/pivot.
void ScalePivotRow(NRMat<double>& a, NRMat<double>& b, int c);

// GaussJordanPlain: gaussj after its shape checks (a n x n, b n x k), the plain
// form (gaussj.cc): each step searches the rows and columns not yet pivoted
// for the pivot with ChoosePivot, then performs the exchange step. The
// outputs and the failure of gaussj.
void GaussJordanPlain(NRMat<double>& a, NRMat<double>& b);

// GaussJordanFast: the same, the search for the next pivot fused into the
// exchange step, over each row just after its update (gaussj_fast.cc).
//   kernels  in  the table whose kernel does the exchange passes.
// The same candidates are compared in the same order and the same arithmetic
// is done, so the results are bit for bit the plain form's.
void GaussJordanFast(NRMat<double>& a, NRMat<double>& b, const kernels::Kernels& kernels);

}  // namespace nms::kit

#endif  // NMS_KIT_GAUSSJ_INTERNAL_H_
