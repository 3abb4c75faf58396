// Internal to the kit: not installed.
//
// The vector types of the kernels: Simd<2> (the x86-64 baseline's SSE2) and
// Simd<4> (AVX2) hold that many doubles as one value, with the vector of as
// many 64-bit integers for their bits. Every operation on them is the
// element-wise double (or integer) operation, so a kernel written over them
// keeps the bits of the scalar loop it stands for.
//
// Everything here has internal linkage: each file that includes this header
// has its own copy, so the linker can never hand code compiled for AVX2
// (avx2.cc) to a caller of the baseline kernels.
#ifndef NMS_KIT_KERNELS_VEC_H_
#define NMS_KIT_KERNELS_VEC_H_

namespace nms::kit::kernels {
namespace {

template <int kLanes>
struct Lanes;

template <>
struct Lanes<2> {
  typedef double Vec __attribute__((vector_size(2 * sizeof(double))));
  typedef long long Bits __attribute__((vector_size(2 * sizeof(long long))));
};

template <>
struct Lanes<4> {
  typedef double Vec __attribute__((vector_size(4 * sizeof(double))));
  typedef long long Bits __attribute__((vector_size(4 * sizeof(long long))));
};

// Loads, stores and bit views of kLanes doubles at any alignment, and the
// one row operation the kernels share.
template <int kLanes>
struct Simd {
  static constexpr int kWidth = kLanes;
  using Vec = typename Lanes<kLanes>::Vec;
  using Bits = typename Lanes<kLanes>::Bits;

  static Vec Load(const double* p) {
    Vec v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static Bits LoadBits(const unsigned long long* p) {
    Bits v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(double* p, Vec v) { __builtin_memcpy(p, &v, sizeof v); }
  static Bits AsBits(Vec v) {
    Bits b;
    __builtin_memcpy(&b, &v, sizeof b);
    return b;
  }

  // row[j] = row[j] - f * u[j] for j in [j0, j1), each product and each
  // difference rounded on its own: two vectors at a time, then one, then the
  // rest one element at a time.
  static void SubtractScaled(double* row, double f, const double* u, int j0, int j1) {
    int j = j0;
    for (; j + 2 * kLanes <= j1; j += 2 * kLanes) {
      const Vec r0 = Load(row + j) - f * Load(u + j);
      const Vec r1 = Load(row + j + kLanes) - f * Load(u + j + kLanes);
      Store(row + j, r0);
      Store(row + j + kLanes, r1);
    }
    for (; j + kLanes <= j1; j += kLanes) Store(row + j, Load(row + j) - f * Load(u + j));
    for (; j < j1; ++j) row[j] -= f * u[j];
  }
};

}  // namespace
}  // namespace nms::kit::kernels

#endif  // NMS_KIT_KERNELS_VEC_H_
