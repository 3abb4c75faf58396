// Internal to the kit: the exchange pass of gaussj's fused elimination,
// written once over a vector type and included by gaussj_fused.cc (two-wide,
// the x86-64 baseline) and gaussj_avx2.cc (four-wide, compiled for AVX2). It
// uses no library code, so nothing compiled for AVX2 can be shared with
// baseline code by the linker. Include it inside an anonymous namespace only.
//
// The updates are those of the plain exchange step, element by element. The
// search of a row first forms the largest magnitude M among its listed
// columns (the others masked to zero); when the row holds no NaN there, the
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

  static void SearchRow(const double* row, int i, const ExchangePass& pass,
                        PivotSearch& search) {
    const int n = pass.n;
    const Bits magnitude_bits = Bits{} + 0x7fffffffffffffffLL;
    Bits best = Bits{};  // the largest masked magnitudes, lane by lane, as doubles
    Bits nan = Bits{};
    int j = 0;
    for (; j + kLanes <= n; j += kLanes) {
      const Bits m = AsBits(Load(row + j)) & magnitude_bits & LoadBits(pass.free_mask + j);
      const Vec v = AsVec(m);
      const Bits larger = v > AsVec(best);
      best = (m & larger) | (best & ~larger);
      nan |= v != v;
    }
    double largest = 0.0;
    bool has_nan = false;
    const Vec lanes = AsVec(best);
    for (int l = 0; l < kLanes; ++l) {
      if (lanes[l] > largest) largest = lanes[l];
      if (nan[l] != 0) has_nan = true;
    }
    for (; j < n; ++j) {
      if (pass.free_mask[j] == 0) continue;
      const double candidate = __builtin_fabs(row[j]);
      if (candidate != candidate) has_nan = true;
      if (candidate > largest) largest = candidate;
    }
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
