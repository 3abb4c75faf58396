// Internal to the suite: not installed.
//
// QrKernel<kLanes>: the pass QrPass of kernels.h over kLanes-wide vectors,
// written once and instantiated by baseline.cc and avx2.cc. Include it only
// there: like vec.h, it has internal linkage.
//
// Rows are taken kRowGroup at a time, and within them columns kLanes at a
// time: the pending correction and the running dot products of a column stay
// in registers while the group's rows pass, one row after the other in
// ascending order. Each element and each dot product thus gets the
// operations of the one-row-at-a-time walk in its order.
#ifndef NMS_KIT_KERNELS_QR_KERNEL_H_
#define NMS_KIT_KERNELS_QR_KERNEL_H_

#include "kit/kernels/kernels.h"
#include "kit/kernels/vec.h"

namespace nms::kit::kernels {
namespace {

template <int kLanes>
struct QrKernel {
  using S = Simd<kLanes>;
  using Vec = typename S::Vec;
  static constexpr int kRowGroup = 4;

  // Rows i0 .. i0 + kRows - 1 of the walk.
  template <int kRows, bool kCorrect, bool kGather>
  static void Group(const QrPass& w, int i0) {
    double* row[kRows];
    double f[kRows];  // the pending step's v, multiplying the corrections
    double g[kRows];  // this step's v, multiplying the dot products' terms
#pragma GCC unroll 4
    for (int r = 0; r < kRows; ++r) {
      row[r] = w.rows[i0 + r] + w.j0;
      f[r] = kCorrect ? w.rows[i0 + r][w.pending] : 0.0;
      g[r] = kGather ? w.rows[i0 + r][w.k] : 0.0;
    }
    int j = 0;
    for (; j + kLanes <= w.count; j += kLanes) {
      Vec correction{}, sum{};
      if (kCorrect) correction = S::Load(w.corrections + j);
      if (kGather) sum = S::Load(w.sums + j);
#pragma GCC unroll 4
      for (int r = 0; r < kRows; ++r) {
        Vec x = S::Load(row[r] + j);
        if (kCorrect) {
          x = x - correction * f[r];
          S::Store(row[r] + j, x);
        }
        if (kGather) sum = sum + g[r] * x;
      }
      if (kGather) S::Store(w.sums + j, sum);
    }
    for (; j < w.count; ++j) {
#pragma GCC unroll 4
      for (int r = 0; r < kRows; ++r) {
        if (kCorrect) row[r][j] -= w.corrections[j] * f[r];
        if (kGather) w.sums[j] += g[r] * row[r][j];
      }
    }
  }

  template <bool kCorrect, bool kGather>
  static void Rows(const QrPass& w, int i0, int i1) {
    int i = i0;
    for (; i + kRowGroup <= i1; i += kRowGroup) Group<kRowGroup, kCorrect, kGather>(w, i);
    for (; i < i1; ++i) Group<1, kCorrect, kGather>(w, i);
  }

  static void Run(const QrPass& w) {
    if (w.corrections == nullptr) {
      if (w.sums != nullptr) Rows<false, true>(w, w.k, w.n);
      return;
    }
    // The pending step's rows before this step's first row are only corrected.
    if (w.sums == nullptr) {
      Rows<true, false>(w, w.pending, w.n);
      return;
    }
    Rows<true, false>(w, w.pending, w.k);
    Rows<true, true>(w, w.k, w.n);
  }
};

}  // namespace
}  // namespace nms::kit::kernels

#endif  // NMS_KIT_KERNELS_QR_KERNEL_H_
