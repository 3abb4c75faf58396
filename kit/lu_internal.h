// Internal to the kit: not installed.
//
// The two forms of ludcmp's elimination, chosen in
// lu.cc, and the pieces they share. Not part of the kit's interface; the
// kit's tests call both forms to compare them.
#ifndef NMS_KIT_LU_INTERNAL_H_
#define NMS_KIT_LU_INTERNAL_H_

#include <cmath>
#include <utility>

#include "kit/lu_fast.h"
#include "kit/nrtypes.h"

namespace nms::kit {

// Stands in for a pivot that is exactly zero, so that the elimination can go
// on; the factors then describe a nearby matrix and a solve with them gives
// very large values instead of a division by zero.
constexpr double kTinyPivot = 1.0e-20;

// The columns of one block of the blocked elimination; ludcmp uses the plain
// elimination for n up to this.
constexpr int kLuBlock = 32;

// The row p >= k whose element in column k is largest in magnitude (the first
// such row on ties).
inline int PivotRow(const NRMat<double>& a, int k, int n) {
  int p = k;
  double largest = std::fabs(a[k][k]);
  for (int i = k + 1; i < n; ++i) {
    const double candidate = std::fabs(a[i][k]);
    if (candidate > largest) {
      largest = candidate;
      p = i;
    }
  }
  return p;
}

// Swaps the first n elements of rows r and s.
inline void SwapRows(NRMat<double>& a, int r, int s, int n) {
  double* x = a[r];
  double* y = a[s];
  for (int j = 0; j < n; ++j) std::swap(x[j], y[j]);
}

// The elimination of ludcmp on the leading n x n block of `a`, after the
// zero-row check: the outputs of ludcmp. At step k the pivot row is found by
// PivotRow and swapped into row k, a zero pivot becomes kTinyPivot, and every
// element (i, j) below and right of it becomes
//   a[i][k] = a[i][k] / a[k][k]   (j = k), or
//   a[i][j] = a[i][j] - a[i][k] * a[k][j]   (j > k),
// each operation rounded on its own; element (i, j) thus receives its
// min(i, j) corrections in ascending k.
//
// The plain form: step after step over the whole trailing block (lu.cc).
void EliminatePlain(NRMat<double>& a, int n, NRVec<int>& indx, double& d);

// The blocked form: blocks of kLuBlock columns are eliminated as a panel,
// then the block's rows of U are completed and `update` gives the trailing
// block the block's corrections, each element still in ascending k
// (lu_blocked.cc). Bit for bit the plain form, whichever form of the update.
void EliminateBlocked(NRMat<double>& a, int n, NRVec<int>& indx, double& d,
                      TrailingUpdateFn update);

}  // namespace nms::kit

#endif  // NMS_KIT_LU_INTERNAL_H_
