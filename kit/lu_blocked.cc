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

#include "kit/lu_internal.h"

namespace NR {
namespace nr_internal {
namespace {

// Two doubles handled as one value; every operation on it is the element-wise
// double operation.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

Pair Load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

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

// Rows i0 .. i0+3, columns j .. j+3: the corrections of steps k0 .. k1-1 in
// ascending order, the 16 elements held in registers meanwhile.
void UpdateTile(NRMat<double>& a, int i0, int j, int k0, int k1) {
  double* r0 = a[i0] + j;
  double* r1 = a[i0 + 1] + j;
  double* r2 = a[i0 + 2] + j;
  double* r3 = a[i0 + 3] + j;
  const double* l0 = a[i0];
  const double* l1 = a[i0 + 1];
  const double* l2 = a[i0 + 2];
  const double* l3 = a[i0 + 3];
  Pair s00 = Load(r0), s01 = Load(r0 + 2);
  Pair s10 = Load(r1), s11 = Load(r1 + 2);
  Pair s20 = Load(r2), s21 = Load(r2 + 2);
  Pair s30 = Load(r3), s31 = Load(r3 + 2);
  for (int k = k0; k < k1; ++k) {
    const double* u = a[k] + j;
    const Pair u0 = Load(u);
    const Pair u1 = Load(u + 2);
    s00 -= l0[k] * u0;
    s01 -= l0[k] * u1;
    s10 -= l1[k] * u0;
    s11 -= l1[k] * u1;
    s20 -= l2[k] * u0;
    s21 -= l2[k] * u1;
    s30 -= l3[k] * u0;
    s31 -= l3[k] * u1;
  }
  Store(r0, s00), Store(r0 + 2, s01);
  Store(r1, s10), Store(r1 + 2, s11);
  Store(r2, s20), Store(r2 + 2, s21);
  Store(r3, s30), Store(r3 + 2, s31);
}

// Row i, columns j0 .. n-1: the corrections of steps k0 .. k1-1 in
// ascending order (the rows and columns beyond the tiles).
void UpdateRow(NRMat<double>& a, int n, int i, int j0, int k0, int k1) {
  double* row = a[i];
  for (int k = k0; k < k1; ++k) SubtractScaled(row, row[k], a[k], j0, n);
}

// Rows and columns k1 .. n-1: the corrections of steps k0 .. k1-1.
void UpdateTrailing(NRMat<double>& a, int n, int k0, int k1) {
  const int rows = n - k1;
  const int full_rows = k1 + rows - rows % 4;
  const int full_columns = k1 + rows - rows % 4;
  for (int i = k1; i < full_rows; i += 4) {
    for (int j = k1; j < full_columns; j += 4) UpdateTile(a, i, j, k0, k1);
    for (int r = 0; r < 4; ++r) UpdateRow(a, n, i + r, full_columns, k0, k1);
  }
  for (int i = full_rows; i < n; ++i) UpdateRow(a, n, i, k1, k0, k1);
}

}  // namespace

void EliminateBlocked(NRMat<double>& a, int n, NRVec<int>& indx, double& d) {
  d = 1.0;
  for (int k0 = 0; k0 < n; k0 += kLuBlock) {
    const int k1 = n < k0 + kLuBlock ? n : k0 + kLuBlock;
    EliminatePanel(a, n, k0, k1, indx, d);
    if (k1 == n) break;
    CompleteBlockRows(a, n, k0, k1);
    UpdateTrailing(a, n, k0, k1);
  }
}

}  // namespace nr_internal
}  // namespace NR
