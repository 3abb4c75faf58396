// Internal to the kit: not installed.
//
// The exchange pass of gaussj's fused elimination,
// written once over a vector type and included by gaussj_fused.cc (two-wide,
// the x86-64 baseline) and gaussj_avx2.cc (four-wide, compiled for AVX2). It
// uses no library code, so nothing compiled for AVX2 can be shared with
// baseline code by the linker. Include it inside an anonymous namespace only.
//
// The updates are those of the plain exchange step, element by element. The
// search of a row first forms the largest magnitude M among its listed
// columns (the others masked to zero), comparing the magnitudes' bits as
// integers, which order non-negative doubles as the doubles and put a NaN
// above every number; when the row holds no NaN there, the
// one-by-one search would end the row at the first listed column of
// magnitude M, having replaced the best if and only if M is larger than the
// best so far (or nothing was met): that is what is done. A row with a NaN in
// a listed column is searched one element at a time.

// Vec: a GCC/Clang vector of kLanes doubles; Bits: the vector of as many
// 64-bit integers.
template <class Vec, class Bits, int kLanes>
struct Exchange {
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
  static Vec AsVec(Bits b) {
    Vec v;
    __builtin_memcpy(&v, &b, sizeof v);
    return v;
  }

  // row[j] -= f * u[j] for j in [0, count).
  static void SubtractScaled(double* row, double f, const double* u, int count) {
    int j = 0;
    for (; j + 2 * kLanes <= count; j += 2 * kLanes) {
      const Vec r0 = Load(row + j) - f * Load(u + j);
      const Vec r1 = Load(row + j + kLanes) - f * Load(u + j + kLanes);
      Store(row + j, r0);
      Store(row + j + kLanes, r1);
    }
    for (; j + kLanes <= count; j += kLanes) Store(row + j, Load(row + j) - f * Load(u + j));
    for (; j < count; ++j) row[j] -= f * u[j];
  }

  // The one-by-one search over the listed columns of row i.
  static void SearchOneByOne(const double* row, int i, const ExchangePass& pass,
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

  static void SearchRow(const double* row, int i, const ExchangePass& pass,
                        PivotSearch& search) {
    const int n = pass.n;
    const Bits magnitude_bits = Bits{} + 0x7fffffffffffffffLL;
    // The largest masked magnitudes, four running maxima so that no one
    // comparison waits on the one before.
    Bits best0{}, best1{}, best2{}, best3{};
    int j = 0;
    for (; j + 4 * kLanes <= n; j += 4 * kLanes) {
      const unsigned long long* mask = pass.free_mask + j;
      best0 = Larger(best0, AsBits(Load(row + j)) & magnitude_bits & LoadBits(mask));
      best1 = Larger(best1, AsBits(Load(row + j + kLanes)) & magnitude_bits &
                                LoadBits(mask + kLanes));
      best2 = Larger(best2, AsBits(Load(row + j + 2 * kLanes)) & magnitude_bits &
                                LoadBits(mask + 2 * kLanes));
      best3 = Larger(best3, AsBits(Load(row + j + 3 * kLanes)) & magnitude_bits &
                                LoadBits(mask + 3 * kLanes));
    }
    for (; j + kLanes <= n; j += kLanes) {
      best0 = Larger(best0, AsBits(Load(row + j)) & magnitude_bits & LoadBits(pass.free_mask + j));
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

  static void Run(const ExchangePass& pass, PivotSearch& search) {
    const double* pivot_row = pass.a[pass.c];
    const double* pivot_rhs = pass.b[pass.c];
    for (int i = 0; i < pass.n; ++i) {
      if (i == pass.c) continue;
      double* row = pass.a[i];
      const double factor = row[pass.c];
      if (factor != 0.0) {
        row[pass.c] = 0.0;
        SubtractScaled(row, factor, pivot_row, pass.n);
        SubtractScaled(pass.b[i], factor, pivot_rhs, pass.k);
      }
      if (pass.free_row[i] != 0 && pass.free_count > 0) SearchRow(row, i, pass, search);
    }
  }
};
