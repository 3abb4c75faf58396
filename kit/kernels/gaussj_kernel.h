// Internal to the suite: not installed.
//
// GaussjKernel<kLanes>: the pass GaussjPass of kernels.h over kLanes-wide
// vectors, written once and instantiated by baseline.cc and avx2.cc. Include
// it only there: like vec.h, it has internal linkage.
//
// The updates are those of the plain exchange step, element by element. The
// search of a row first forms the largest magnitude M among its listed
// columns (the others masked to zero), comparing the magnitudes' bits as
// integers, which order non-negative doubles as the doubles and put a NaN
// above every number; when the row holds no NaN there, the one-by-one search
// would end the row at the first listed column of magnitude M, having
// replaced the best if and only if M is larger than the best so far (or
// nothing was met): that is what is done. A row with a NaN in a listed column
// is searched one element at a time.
#ifndef NMS_KIT_KERNELS_GAUSSJ_KERNEL_H_
#define NMS_KIT_KERNELS_GAUSSJ_KERNEL_H_

#include "kit/kernels/kernels.h"
#include "kit/kernels/vec.h"

namespace nms::kit::kernels {
namespace {

template <int kLanes>
struct GaussjKernel {
  using S = Simd<kLanes>;
  using Vec = typename S::Vec;
  using Bits = typename S::Bits;

  // The one-by-one search over the listed columns of row i.
  static void SearchOneByOne(const double* row, int i, const GaussjPass& pass,
                             PivotSearch& search) {
    for (int f = 0; f < pass.free_count; ++f) {
      const int j = pass.free_columns[f];
      const double candidate = __builtin_fabs(row[j]);
      if (search.row < 0 || candidate > search.largest) {
        search.largest = candidate;
        search.row = i;
        search.col = j;
      }
    }
  }

  // The larger of two vectors of magnitudes given by their bits, lane by
  // lane. The bits of non-negative doubles order as the doubles do, and a
  // NaN's bits lie above those of every number.
  static Bits Larger(Bits x, Bits y) {
    const Bits greater = x > y;
    return (x & greater) | (y & ~greater);
  }

  static void SearchRow(const double* row, int i, const GaussjPass& pass, PivotSearch& search) {
    const int n = pass.n;
    const Bits magnitude_bits = Bits{} + 0x7fffffffffffffffLL;
    // The largest masked magnitudes, four running maxima so that no one
    // comparison waits on the one before.
    Bits best0{}, best1{}, best2{}, best3{};
    int j = 0;
    for (; j + 4 * kLanes <= n; j += 4 * kLanes) {
      const unsigned long long* mask = pass.free_mask + j;
      best0 = Larger(best0, S::AsBits(S::Load(row + j)) & magnitude_bits & S::LoadBits(mask));
      best1 = Larger(best1, S::AsBits(S::Load(row + j + kLanes)) & magnitude_bits &
                                S::LoadBits(mask + kLanes));
      best2 = Larger(best2, S::AsBits(S::Load(row + j + 2 * kLanes)) & magnitude_bits &
                                S::LoadBits(mask + 2 * kLanes));
      best3 = Larger(best3, S::AsBits(S::Load(row + j + 3 * kLanes)) & magnitude_bits &
                                S::LoadBits(mask + 3 * kLanes));
    }
    for (; j + kLanes <= n; j += kLanes) {
      best0 = Larger(
          best0, S::AsBits(S::Load(row + j)) & magnitude_bits & S::LoadBits(pass.free_mask + j));
    }
    const Bits best = Larger(Larger(best0, best1), Larger(best2, best3));
    long long largest_bits = 0;
    for (int l = 0; l < kLanes; ++l) {
      if (best[l] > largest_bits) largest_bits = best[l];
    }
    for (; j < n; ++j) {
      long long bits;
      const double candidate = __builtin_fabs(row[j]);
      __builtin_memcpy(&bits, &candidate, sizeof bits);
      bits &= static_cast<long long>(pass.free_mask[j]);
      if (bits > largest_bits) largest_bits = bits;
    }
    const bool has_nan = largest_bits > 0x7ff0000000000000LL;
    double largest;
    __builtin_memcpy(&largest, &largest_bits, sizeof largest);
    if (has_nan) {
      SearchOneByOne(row, i, pass, search);
      return;
    }
    if (search.row >= 0 && !(largest > search.largest)) return;
    for (int f = 0; f < pass.free_count; ++f) {
      const int col = pass.free_columns[f];
      if (__builtin_fabs(row[col]) == largest) {
        search.largest = largest;
        search.row = i;
        search.col = col;
        return;
      }
    }
  }

  static void Run(const GaussjPass& pass, PivotSearch& search) {
    const double* pivot_row = pass.a[pass.c];
    const double* pivot_rhs = pass.b[pass.c];
    for (int i = 0; i < pass.n; ++i) {
      if (i == pass.c) continue;
      double* row = pass.a[i];
      const double factor = row[pass.c];
      if (factor != 0.0) {
        row[pass.c] = 0.0;
        S::SubtractScaled(row, factor, pivot_row, 0, pass.n);
        S::SubtractScaled(pass.b[i], factor, pivot_rhs, 0, pass.k);
      }
      if (pass.free_row[i] != 0 && pass.free_count > 0) SearchRow(row, i, pass, search);
    }
  }
};

}  // namespace
}  // namespace nms::kit::kernels

#endif  // NMS_KIT_KERNELS_GAUSSJ_KERNEL_H_
