// Internal to the suite: not installed.
//
// MatmulKernel<kLanes>: the pass MatmulPass of kernels.h over kLanes-wide
// vectors, written once and instantiated by baseline.cc and avx2.cc. Include
// it only there: like vec.h, it has internal linkage.
//
// B is taken in panels of kDepthBlock rows by kColumnBlock columns, copied
// group by group of kColumnGroup columns into a contiguous buffer; within a
// panel, blocks of kRowGroup rows by kColumnGroup columns of P are held in
// registers while k runs through the panel's rows. Each P[i][j] starts from
// 0.0 and gains its terms one at a time in ascending k (panels are visited in
// ascending k for a given column range), each product and each sum rounded on
// its own, so the result is bit for bit the plain loop's.
#ifndef NMS_KIT_KERNELS_MATMUL_KERNEL_H_
#define NMS_KIT_KERNELS_MATMUL_KERNEL_H_

#include "kit/kernels/kernels.h"
#include "kit/kernels/vec.h"

namespace nms::kit::kernels {
namespace {

template <int kLanes>
struct MatmulKernel {
  using S = Simd<kLanes>;
  using Vec = typename S::Vec;
  static constexpr int kRowGroup = 4;  // the rows of P held in registers at a time
  static constexpr int kColumnGroup = 2 * kLanes;

  // panel[(g * depth + k) * kColumnGroup + c] = B[k0 + k][j0 + g * kColumnGroup + c].
  static void PackPanel(const double* const* b, int k0, int depth, int j0, int groups,
                        double* panel) {
    for (int g = 0; g < groups; ++g) {
      for (int k = 0; k < depth; ++k) {
        const double* from = b[k0 + k] + j0 + g * kColumnGroup;
        double* to = panel + (static_cast<long>(g) * depth + k) * kColumnGroup;
        for (int c = 0; c < kColumnGroup; ++c) to[c] = from[c];
      }
    }
  }

  // P[i0 + r][j + c] += A[i0 + r][k0 + k] * group[k][c] for k ascending below
  // depth, r < kRowGroup, c < kColumnGroup: 2 * kRowGroup running vectors.
  static void AccumulateBlock(const MatmulPass& o, int i0, int j, int k0, int depth,
                              const double* group) {
    const double* a[kRowGroup];
    double* p[kRowGroup];
    Vec s0[kRowGroup], s1[kRowGroup];
#pragma GCC unroll 8
    for (int r = 0; r < kRowGroup; ++r) {
      a[r] = o.a[i0 + r] + k0;
      p[r] = o.p[i0 + r] + j;
      s0[r] = S::Load(p[r]);
      s1[r] = S::Load(p[r] + kLanes);
    }
    for (int k = 0; k < depth; ++k) {
      const Vec b0 = S::Load(group + kColumnGroup * k);
      const Vec b1 = S::Load(group + kColumnGroup * k + kLanes);
#pragma GCC unroll 8
      for (int r = 0; r < kRowGroup; ++r) {
        const double f = a[r][k];  // multiplies every lane
        s0[r] += f * b0;
        s1[r] += f * b1;
      }
    }
#pragma GCC unroll 8
    for (int r = 0; r < kRowGroup; ++r) {
      S::Store(p[r], s0[r]);
      S::Store(p[r] + kLanes, s1[r]);
    }
  }

  // P[i][j0..j1) += A[i][k] * B[k][j0..j1) for k in [k0, k1) ascending: the
  // rows and columns left over by the register blocks.
  static void AccumulateRow(const MatmulPass& o, int i, int j0, int j1, int k0, int k1) {
    double* p = o.p[i];
    const double* a = o.a[i];
    for (int k = k0; k < k1; ++k) {
      const double* b = o.b[k];
      const double f = a[k];
      for (int j = j0; j < j1; ++j) p[j] += f * b[j];
    }
  }

  static void Run(const MatmulPass& o) {
    for (int i = 0; i < o.m; ++i) {
      for (int j = 0; j < o.n; ++j) o.p[i][j] = 0.0;
    }
    if (o.m == 0 || o.n == 0 || o.depth == 0) return;

    const int full_rows = o.m - o.m % kRowGroup;
    for (int j0 = 0; j0 < o.n; j0 += kColumnBlock) {
      const int j1 = o.n < j0 + kColumnBlock ? o.n : j0 + kColumnBlock;
      const int groups = (j1 - j0) / kColumnGroup;
      const int j_rest = j0 + groups * kColumnGroup;
      for (int k0 = 0; k0 < o.depth; k0 += kDepthBlock) {
        const int k1 = o.depth < k0 + kDepthBlock ? o.depth : k0 + kDepthBlock;
        const int depth = k1 - k0;
        PackPanel(o.b, k0, depth, j0, groups, o.panel);
        for (int i = 0; i < full_rows; i += kRowGroup) {
          for (int g = 0; g < groups; ++g) {
            const double* group = o.panel + static_cast<long>(g) * depth * kColumnGroup;
            AccumulateBlock(o, i, j0 + g * kColumnGroup, k0, depth, group);
          }
          for (int r = 0; r < kRowGroup; ++r) AccumulateRow(o, i + r, j_rest, j1, k0, k1);
        }
        for (int i = full_rows; i < o.m; ++i) AccumulateRow(o, i, j0, j1, k0, k1);
      }
    }
  }
};

}  // namespace
}  // namespace nms::kit::kernels

#endif  // NMS_KIT_KERNELS_MATMUL_KERNEL_H_
