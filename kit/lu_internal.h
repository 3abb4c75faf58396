// Internal to the kit: not installed.
//
// The two forms of ludcmp's elimination, chosen in lu.cc, and the pieces
// they share. The kit's tests call both forms to compare them.
#ifndef NMS_KIT_LU_INTERNAL_H_
#define NMS_KIT_LU_INTERNAL_H_

#include <cmath>
#include <utility>

#include "kit/kernels/kernels.h"
#include "kit/nrtypes.h"

namespace nms::kit {

// Stands in for a pivot that is exactly zero, so that the elimination can go
// on; the factors then describe a nearby matrix and a solve with them gives
// very large values instead of a division by zero.
constexpr double kTinyPivot = 1.0e-20;

// The columns of one block of the fast form; ludcmp uses the plain form for
// n up to this.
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

// EliminatePlain: steps k0 .. k1-1 of ludcmp's elimination on the leading n x n
// block of `a`, the corrections applied to the columns below k1 only.
//   a       in/out  n x (>= n). Columns k1 and beyond are not touched.
//   n       in      the order of the block.
//   k0, k1  in      the steps, 0 <= k0 <= k1 <= n.
//   indx    out     indx[k0 .. k1-1]: the pivot row of each step.
//   d       in/out  negated at each interchange.
// At step k the pivot row p = PivotRow(a, k, n) is swapped into row k (whole
// rows of the block), a zero pivot becomes kTinyPivot, and every element
// (i, j), i > k, k <= j < k1, becomes
//   a[i][k] = a[i][k] / a[k][k]   (j = k), or
//   a[i][j] = a[i][j] - a[i][k] * a[k][j]   (j > k),
// each operation rounded on its own. With k0 = 0, k1 = n and d = 1 on entry
// this is the whole elimination, the plain form: element (i, j) receives its
// min(i, j) corrections in ascending k.
void EliminatePlain(NRMat<double>& a, int n, int k0, int k1, NRVec<int>& indx, double& d);

// EliminateFast: the whole elimination, blocked (lu_fast.cc). The same
// outputs as EliminatePlain(a, n, 0, n, indx, d) from d = 1, bit for bit.
//   a, n, indx  as EliminatePlain.
//   d           out  the parity of the interchanges.
//   kernels     in   the table whose kernel does the block's corrections.
// Each block of kLuBlock columns is eliminated by EliminatePlain over its columns
// (the panel), then kernels.lu gives the columns right of it the block's
// corrections, each element still in ascending k.
void EliminateFast(NRMat<double>& a, int n, NRVec<int>& indx, double& d,
                   const kernels::Kernels& kernels);

}  // namespace nms::kit

#endif  // NMS_KIT_LU_INTERNAL_H_
