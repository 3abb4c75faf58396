// Internal to the kit: not installed.
//
// The trailing update of ludcmp's blocked elimination,
// written once over a vector type and included by lu_blocked.cc (two-wide,
// the x86-64 baseline) and lu_avx2.cc (four-wide, compiled for AVX2). It uses
// no library code, so nothing compiled for AVX2 can be shared with baseline
// code by the linker. Include it inside an anonymous namespace only.
//
// Rows and columns k1 .. n-1 of the matrix whose row starts are rows[] get
// the corrections of steps k0 .. k1-1:
//   rows[i][j] = rows[i][j] - rows[i][k] * rows[k][j]   for k = k0 .. k1-1,
// in ascending k for every element, each product and each difference rounded
// on its own. Blocks of kRowGroup rows by 2 * kLanes columns are held in
// registers while k runs; the rows and columns beyond the blocks are done one
// row at a time. Which elements are in progress together changes nothing in
// any element's operations, so every form gives the same bits.

// Vec: a GCC/Clang vector of kLanes doubles.
template <class Vec, int kLanes>
struct TrailingUpdate {
  static constexpr int kRowGroup = 4;
  static constexpr int kColumnGroup = 2 * kLanes;

  static Vec Load(const double* p) {
    Vec v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(double* p, Vec v) { __builtin_memcpy(p, &v, sizeof v); }

  // row[j] -= f * u[j] for j in [j0, j1).
  static void SubtractScaled(double* row, double f, const double* u, int j0, int j1) {
    int j = j0;
    for (; j + kLanes <= j1; j += kLanes) Store(row + j, Load(row + j) - f * Load(u + j));
    for (; j < j1; ++j) row[j] -= f * u[j];
  }

  // Rows i0 .. i0 + kRowGroup - 1, columns j .. j + kColumnGroup - 1.
  static void Block(double* const* rows, int i0, int j, int k0, int k1) {
    const double* l[kRowGroup];
    double* p[kRowGroup];
    Vec s0[kRowGroup], s1[kRowGroup];
#pragma GCC unroll 8
    for (int r = 0; r < kRowGroup; ++r) {
      l[r] = rows[i0 + r];
      p[r] = rows[i0 + r] + j;
      s0[r] = Load(p[r]);
      s1[r] = Load(p[r] + kLanes);
    }
    for (int k = k0; k < k1; ++k) {
      const double* u = rows[k] + j;
      const Vec u0 = Load(u);
      const Vec u1 = Load(u + kLanes);
#pragma GCC unroll 8
      for (int r = 0; r < kRowGroup; ++r) {
        const double f = l[r][k];  // multiplies every lane
        s0[r] -= f * u0;
        s1[r] -= f * u1;
      }
    }
#pragma GCC unroll 8
    for (int r = 0; r < kRowGroup; ++r) {
      Store(p[r], s0[r]);
      Store(p[r] + kLanes, s1[r]);
    }
  }

  // Row i, columns j0 .. n-1, one step after the other.
  static void Row(double* const* rows, int n, int i, int j0, int k0, int k1) {
    double* row = rows[i];
    for (int k = k0; k < k1; ++k) SubtractScaled(row, row[k], rows[k], j0, n);
  }

  static void Run(double* const* rows, int n, int k0, int k1) {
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
