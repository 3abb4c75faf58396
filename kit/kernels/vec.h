// Internal to the suite: not installed.
//
// The suite's vector types, and the one home of its processor intrinsics.
// Simd<2> (the x86-64 baseline's SSE2) and Simd<4> (AVX2) hold that many
// doubles as one value, with the vector of as many 64-bit integers for their
// bits; Row<N> holds a row of N doubles as Simd<2> pairs. Every operation on
// them is the element-wise double (or integer) operation, so a kernel written
// over them keeps the bits of the scalar loop it stands for. SpaceMask16 and
// ControlMask16 classify 16 bytes at once, by SSE2 where the build has it.
//
// Everything here has internal linkage: each file that includes this header
// has its own copy, so the linker can never hand code compiled for AVX2
// (avx2.cc) to a caller of the baseline kernels.
#ifndef NMS_KIT_KERNELS_VEC_H_
#define NMS_KIT_KERNELS_VEC_H_

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Row<N>: a row of N doubles held in registers, N/2 pairs (Simd<2>) and, for
// odd N, the last element alone. Loads and stores copy N doubles at any
// alignment; AddScaled, SubScaled and Add act element by element, each
// product and each sum or difference rounded on its own.
template <int N>
struct Row {
  using Pair = Simd<2>::Vec;
  static constexpr int kPairs = N / 2;
  static constexpr bool kOdd = N % 2 != 0;
  Pair pair[kPairs > 0 ? kPairs : 1];
  double last;

  static Row Load(const double* p) {
    Row r;
#pragma GCC unroll 8
    for (int q = 0; q < kPairs; ++q) __builtin_memcpy(&r.pair[q], p + 2 * q, sizeof(Pair));
    r.last = kOdd ? p[N - 1] : 0.0;
    return r;
  }
  static Row Zero() {
    Row r;
#pragma GCC unroll 8
    for (int q = 0; q < kPairs; ++q) r.pair[q] = Pair{0.0, 0.0};
    r.last = 0.0;
    return r;
  }
  void Store(double* p) const {
#pragma GCC unroll 8
    for (int q = 0; q < kPairs; ++q) __builtin_memcpy(p + 2 * q, &pair[q], sizeof(Pair));
    if (kOdd) p[N - 1] = last;
  }
  double Get(int j) const { return kOdd && j == N - 1 ? last : pair[j / 2][j % 2]; }
  void Set(int j, double x) {
    if (kOdd && j == N - 1) {
      last = x;
    } else {
      pair[j / 2][j % 2] = x;
    }
  }
  // this += s * x
  void AddScaled(double s, const Row& x) {
    const Pair sp = {s, s};
#pragma GCC unroll 8
    for (int q = 0; q < kPairs; ++q) pair[q] += sp * x.pair[q];
    if (kOdd) last += s * x.last;
  }
  // this -= x * s
  void SubScaled(const Row& x, double s) {
    const Pair sp = {s, s};
#pragma GCC unroll 8
    for (int q = 0; q < kPairs; ++q) pair[q] -= x.pair[q] * sp;
    if (kOdd) last -= x.last * s;
  }
  // this += x
  void Add(const Row& x) {
#pragma GCC unroll 8
    for (int q = 0; q < kPairs; ++q) pair[q] += x.pair[q];
    if (kOdd) last += x.last;
  }
};

// SpaceMask16: the white-space bytes among the 16 at p (bit i for byte i):
// ' ' and the bytes '\t' to '\r'. All 16 must be readable.
inline unsigned SpaceMask16(const char* p) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                     _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('\t' - 1)),
                                                   _mm_cmplt_epi8(bytes, _mm_set1_epi8('\r' + 1))));
  return static_cast<unsigned>(_mm_movemask_epi8(space));
#else
  unsigned spaces = 0;
  for (int i = 0; i < 16; ++i) {
    if (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r')) spaces |= 1u << i;
  }
  return spaces;
#endif
}

// ControlMask16: the control bytes among the 16 at p (bit i for byte i):
// those below 0x20, and DEL. All 16 must be readable.
inline unsigned ControlMask16(const char* p) {
#if defined(__SSE2__)
  // The bytes that equal their minimum with 0x1F, or 0x7F.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1f)), bytes);
  const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(below, del)));
#else
  unsigned control = 0;
  for (int i = 0; i < 16; ++i) {
    const auto byte = static_cast<unsigned char>(p[i]);
    if (byte < 0x20 || byte == 0x7f) control |= 1u << i;
  }
  return control;
#endif
}

}  // namespace
}  // namespace nms::kit::kernels

#endif  // NMS_KIT_KERNELS_VEC_H_
