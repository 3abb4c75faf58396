// Internal to the suite: not installed.
//
// LuKernel<kLanes>: the pass LuPass of kernels.h over kLanes-wide vectors,
// written once and instantiated by baseline.cc and avx2.cc. Include it only
// there: like vec.h, it has internal linkage.
//
// Blocks of kRowGroup rows by 2 * kLanes columns of the trailing block are
// held in registers while k runs; the block's rows of U and the rows and
// columns beyond the register blocks are done one row at a time. Which
// elements are in progress together changes nothing in any element's
// operations, so every width gives the same bits.
#ifndef NMS_KIT_KERNELS_LU_KERNEL_H_
#define NMS_KIT_KERNELS_LU_KERNEL_H_

#include "kit/kernels/kernels.h"
#include "kit/kernels/vec.h"

namespace nms::kit::kernels {
namespace {

template <int kLanes>
struct LuKernel {
  using S = Simd<kLanes>;
  using Vec = typename S::Vec;
  static constexpr int kRowGroup = 4;
  static constexpr int kColumnGroup = 2 * kLanes;

  // Rows i0 .. i0 + kRowGroup - 1, columns j .. j + kColumnGroup - 1.
  static void Block(double* const* rows, int i0, int j, int k0, int k1) {
    const double* l[kRowGroup];
    double* p[kRowGroup];
    Vec s0[kRowGroup], s1[kRowGroup];
#pragma GCC unroll 8
    for (int r = 0; r < kRowGroup; ++r) {
      l[r] = rows[i0 + r];
      p[r] = rows[i0 + r] + j;
      s0[r] = S::Load(p[r]);
      s1[r] = S::Load(p[r] + kLanes);
    }
    for (int k = k0; k < k1; ++k) {
      const double* u = rows[k] + j;
      const Vec u0 = S::Load(u);
      const Vec u1 = S::Load(u + kLanes);
#pragma GCC unroll 8
      for (int r = 0; r < kRowGroup; ++r) {
        const double f = l[r][k];  // multiplies every lane
        s0[r] -= f * u0;
        s1[r] -= f * u1;
      }
    }
#pragma GCC unroll 8
    for (int r = 0; r < kRowGroup; ++r) {
      S::Store(p[r], s0[r]);
      S::Store(p[r] + kLanes, s1[r]);
    }
  }

  // Row i, columns j0 .. n-1: the corrections of steps k0 .. k1-1, one step
  // after the other.
  static void Row(double* const* rows, int n, int i, int j0, int k0, int k1) {
    double* row = rows[i];
    for (int k = k0; k < k1; ++k) S::SubtractScaled(row, row[k], rows[k], j0, n);
  }

  static void Run(const LuPass& pass) {
    double* const* rows = pass.rows;
    const int n = pass.n;
    const int k0 = pass.k0;
    const int k1 = pass.k1;
    // The block's rows of U: row i gets the steps of the block before it.
    for (int i = k0 + 1; i < k1; ++i) Row(rows, n, i, k1, k0, i);
    const int size = n - k1;
    const int full_rows = k1 + size - size % kRowGroup;
    const int full_columns = k1 + size - size % kColumnGroup;
    for (int i = k1; i < full_rows; i += kRowGroup) {
      for (int j = k1; j < full_columns; j += kColumnGroup) Block(rows, i, j, k0, k1);
      for (int r = 0; r < kRowGroup; ++r) Row(rows, n, i + r, full_columns, k0, k1);
    }
    for (int i = full_rows; i < n; ++i) Row(rows, n, i, k1, k0, k1);
  }
};

}  // namespace
}  // namespace nms::kit::kernels

#endif  // NMS_KIT_KERNELS_LU_KERNEL_H_
