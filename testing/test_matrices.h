// Internal to the test support: not installed.
//
// Test support: building small vectors and matrices, random ones with a fixed
// seed, a matrix's rows made on demand, the Hilbert and Vandermonde matrices, low-rank and graded
// ones, a plain reference product, the Frobenius norm and bit-level comparisons. Used by the tests,
// cross-checks and benchmarks of the kit and of the units above it; not part of any library.
#ifndef NMS_TESTING_TEST_MATRICES_H_
#define NMS_TESTING_TEST_MATRICES_H_

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>

#include "kit/nrtypes.h"
#include "kit/svd_rows.h"

namespace nms::test_support {

// The unit roundoff's double, 2^-52: tolerances are stated as multiples of it.
constexpr double kEps = std::numeric_limits<double>::epsilon();

// What NR::nrerror writes on standard error for `message`.
inline std::string KitFailureText(const std::string& message) {
  return "Numerical Recipes run-time error...\n" + message + "\n...now exiting to system...\n";
}

// The matrix with the given rows (all of one length).
inline NRMat<double> FromRows(std::initializer_list<std::initializer_list<double>> rows) {
  const int m = static_cast<int>(rows.size());
  const int n = m > 0 ? static_cast<int>(rows.begin()->size()) : 0;
  NRMat<double> a(m, n);
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    for (double x : row) a[i][j++] = x;
    ++i;
  }
  return a;
}

// The vector with the given elements.
inline NRVec<double> VecOf(std::initializer_list<double> values) {
  NRVec<double> v(static_cast<int>(values.size()));
  int i = 0;
  for (double x : values) v[i++] = x;
  return v;
}

// m x n with elements uniform in [lo, hi), the same for the same seed.
inline NRMat<double> RandomMatrix(int m, int n, std::uint64_t seed, double lo = -1.0,
                                  double hi = 1.0) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(lo, hi);
  NRMat<double> a(m, n);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) a[i][j] = dist(gen);
  }
  return a;
}

inline NRVec<double> RandomVector(int n, std::uint64_t seed, double lo = -1.0, double hi = 1.0) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(lo, hi);
  NRVec<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = dist(gen);
  return v;
}

// The m x n section of the Hilbert matrix, a[i][j] = 1 / (i + j + 1): badly
// conditioned already at small orders (about 1.6e13 at 10 x 10).
inline NRMat<double> Hilbert(int m, int n) {
  NRMat<double> a(m, n);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) a[i][j] = 1.0 / (i + j + 1);
  }
  return a;
}

inline NRMat<double> Hilbert(int n) { return Hilbert(n, n); }

inline NRMat<double> Identity(int n) {
  NRMat<double> a(0.0, n, n);
  for (int i = 0; i < n; ++i) a[i][i] = 1.0;
  return a;
}

// The plain i-j-k product: each sum from 0.0 over k ascending.
inline NRMat<double> PlainProduct(const NRMat<double>& a, const NRMat<double>& b) {
  NRMat<double> p(a.nrows(), b.ncols());
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < b.ncols(); ++j) {
      double sum = 0.0;
      for (int k = 0; k < a.ncols(); ++k) sum += a[i][k] * b[k][j];
      p[i][j] = sum;
    }
  }
  return p;
}

// Rows (1, t, t^2, ...) at m equally spaced nodes t in [0, 1], each power
// the running product of the one before and t.
inline NRMat<double> Vandermonde(int m, int n) {
  NRMat<double> a(m, n);
  for (int i = 0; i < m; ++i) {
    const double t = m > 1 ? static_cast<double>(i) / (m - 1) : 0.0;
    double p = 1.0;
    for (int j = 0; j < n; ++j, p *= t) a[i][j] = p;
  }
  return a;
}

// Rank r in exact arithmetic: RandomMatrix(m, r, seed) times
// RandomMatrix(r, n, seed + 1), each product sum rounded once; the rounding
// leaves singular values of the order of eps times the largest in place of
// the zero ones.
inline NRMat<double> LowRank(int m, int n, int r, std::uint64_t seed) {
  return PlainProduct(RandomMatrix(m, r, seed), RandomMatrix(r, n, seed + 1));
}

// A matrix graded by columns, B*D, or by rows, D*B: B is RandomMatrix(m, n,
// seed) and D runs geometrically from 1 down to `range` over the n columns
// (or the m rows), d_k = range^(k/(count-1)).
inline NRMat<double> GradedMatrix(int m, int n, std::uint64_t seed, bool by_rows,
                                  double range = 1e-15) {
  NRMat<double> a = RandomMatrix(m, n, seed);
  const int count = by_rows ? m : n;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      const int k = by_rows ? i : j;
      a[i][j] *= count > 1 ? std::pow(range, static_cast<double>(k) / (count - 1)) : 1.0;
    }
  }
  return a;
}

// RandomMatrix(m, n, seed) with row i, or column j, scaled by
// 10^(-decades * k / (count - 1)): GradedMatrix with range 10^-decades.
inline NRMat<double> GradedRows(int m, int n, double decades, std::uint64_t seed) {
  return GradedMatrix(m, n, seed, true, std::pow(10.0, -decades));
}

inline NRMat<double> GradedColumns(int m, int n, double decades, std::uint64_t seed) {
  return GradedMatrix(m, n, seed, false, std::pow(10.0, -decades));
}

inline NRMat<double> Transposed(const NRMat<double>& a) {
  NRMat<double> t(a.ncols(), a.nrows());
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) t[j][i] = a[i][j];
  }
  return t;
}

// a with every element multiplied by s.
inline NRMat<double> Scaled(NRMat<double> a, double s) {
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) a[i][j] *= s;
  }
  return a;
}

// Whether every element of p is exactly zero (either sign).
inline bool AllZero(const NRMat<double>& p) {
  for (int i = 0; i < p.nrows(); ++i) {
    for (int j = 0; j < p.ncols(); ++j) {
      if (p[i][j] != 0.0) return false;
    }
  }
  return true;
}

// The rows of `a` made on demand (a copy of them at each call), for the
// routines that take a matrix a block of rows at a time; `a` must outlive the
// source.
inline nms::kit::svd::RowSource RowsOf(const NRMat<double>& a) {
  return {[](const void* context, int first, int count, double* out) {
            const NRMat<double>& m = *static_cast<const NRMat<double>*>(context);
            for (int i = 0; i < count; ++i)
              for (int j = 0; j < m.ncols(); ++j) *out++ = m[first + i][j];
          },
          &a};
}

inline bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// True when both have the same shape and every element the same bits.
inline bool SameBits(const NRMat<double>& a, const NRMat<double>& b) {
  if (a.nrows() != b.nrows() || a.ncols() != b.ncols()) return false;
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) {
      if (!SameBits(a[i][j], b[i][j])) return false;
    }
  }
  return true;
}

inline bool SameBits(const NRVec<double>& a, const NRVec<double>& b) {
  if (a.size() != b.size()) return false;
  for (int i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i], b[i])) return false;
  }
  return true;
}

// True when both have the same shape and equal elements (0.0 == -0.0).
inline bool SameValues(const NRMat<double>& a, const NRMat<double>& b) {
  if (a.nrows() != b.nrows() || a.ncols() != b.ncols()) return false;
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) {
      if (!(a[i][j] == b[i][j])) return false;
    }
  }
  return true;
}

// The Frobenius norm, accumulated in long double.
inline double Frobenius(const NRMat<double>& a) {
  long double sum = 0.0L;
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < a.ncols(); ++j) sum += static_cast<long double>(a[i][j]) * a[i][j];
  }
  return static_cast<double>(std::sqrt(sum));
}

// ||a*b - c||_F, the product formed in long double.
inline double ProductMinusNorm(const NRMat<double>& a, const NRMat<double>& b,
                               const NRMat<double>& c) {
  long double sum = 0.0L;
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < b.ncols(); ++j) {
      long double p = 0.0L;
      for (int k = 0; k < a.ncols(); ++k) p += static_cast<long double>(a[i][k]) * b[k][j];
      const long double r = p - c[i][j];
      sum += r * r;
    }
  }
  return static_cast<double>(std::sqrt(sum));
}

}  // namespace nms::test_support

#endif  // NMS_TESTING_TEST_MATRICES_H_
