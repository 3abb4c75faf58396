// ludcmp's blocked elimination. For each block of kLuBlock columns
// [k0, k1):
//   1. the panel: steps k0 .. k1-1 as in the plain form (pivot search in
//      column k, interchange of whole rows, tiny-pivot rule, multipliers),
//      with the corrections applied only to columns below k1;
//   2. the block's rows of U: row k (k0 < k < k1) gets, in columns k1 and
//      beyond, the corrections of steps k0 .. k-1 in ascending order;
//   3. the trailing block: every element (i, j), i, j >= k1, gets the
//      corrections of steps k0 .. k1-1 in ascending order, a tile of them
//      held in registers.
// Each element thus receives the same corrections in the same order as in
// the plain form, each rounded on its own; the pivot columns hold the same
// values when searched, so the pivot choices and all bits are the same.
#include <cstring>
#include <vector>

#include "kit/lu_internal.h"
#include "kit/pair_internal.h"

namespace nms::kit {
namespace {

// row[j] -= f * pivot_row[j] for j in [j0, j1).
void SubtractScaled(double* row, double f, const double* pivot_row, int j0, int j1) {
  int j = j0;
  for (; j + 2 <= j1; j += 2) Store(row + j, Load(row + j) - f * Load(pivot_row + j));
  for (; j < j1; ++j) row[j] -= f * pivot_row[j];
}

// Steps k0 .. k1-1 on the panel: columns k .. k1-1 of rows k .. n-1.
void EliminatePanel(NRMat<double>& a, int n, int k0, int k1, NRVec<int>& indx, double& d) {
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

// Rows k0+1 .. k1-1, columns k1 .. n-1: the corrections of the earlier steps
// of the block, in ascending order.
void CompleteBlockRows(NRMat<double>& a, int n, int k0, int k1) {
  for (int k = k0 + 1; k < k1; ++k) {
    double* row = a[k];
    for (int s = k0; s < k; ++s) SubtractScaled(row, row[s], a[s], k1, n);
  }
}

#include "kit/lu_update_impl.h"

}  // namespace

void EliminateBlocked(NRMat<double>& a, int n, NRVec<int>& indx, double& d,
                      TrailingUpdateFn update) {
  // The interchanges move elements, never rows: the row starts stay valid.
  std::vector<double*> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(i)] = a[i];
  d = 1.0;
  for (int k0 = 0; k0 < n; k0 += kLuBlock) {
    const int k1 = n < k0 + kLuBlock ? n : k0 + kLuBlock;
    EliminatePanel(a, n, k0, k1, indx, d);
    if (k1 == n) break;
    CompleteBlockRows(a, n, k0, k1);
    update(rows.data(), n, k0, k1);
  }
}

void UpdateTrailingTwoWide(double* const* rows, int n, int k0, int k1) {
  TrailingUpdate<Pair, 2>::Run(rows, n, k0, k1);
}

#if defined(NMS_LU_AVX2)
bool HaveLuAvx2Kernel() { return __builtin_cpu_supports("avx2"); }
#else
// Without the AVX2 file in the build, the four-wide form is never chosen.
bool HaveLuAvx2Kernel() { return false; }
void UpdateTrailingAvx2(double* const* rows, int n, int k0, int k1) {
  UpdateTrailingTwoWide(rows, n, k0, k1);
}
#endif

}  // namespace nms::kit
