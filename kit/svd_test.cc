#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/nr.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using nms_testing::kEps;
// LAPACK-style ratios: a backward-stable factorisation keeps them O(1); 30
// leaves room for the constants of the algorithm without hiding a real fault.
constexpr double kRatioLimit = 30.0;

NRMat<double> RandomMatrix(int m, int n, unsigned seed, double scale = 1.0) {
  NRMat<double> a = nms_testing::RandomMatrix(m, n, seed);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[i][j] *= scale;
  return a;
}

using nms_testing::Frobenius;
using nms_testing::Hilbert;

struct SvdRatios {
  double backward;  // ||A - U diag(w) V^T|| / (||A|| max(m,n) eps)
  double orth_u;    // ||U^T U - I_k|| / (m eps), k = min(m, n)
  double orth_v;    // ||V^T V - I|| / (n eps)
};

SvdRatios Decompose(const NRMat<double>& a) {
  const int m = a.nrows(), n = a.ncols();
  NRMat<double> u(a);
  NRVec<double> w(n);
  NRMat<double> v(n, n);
  NR::svdcmp(u, w, v);
  for (int j = 0; j < n; ++j) EXPECT_GE(w[j], 0.0);

  long double res = 0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      long double s = 0;
      for (int k = 0; k < n; ++k) s += static_cast<long double>(u[i][k]) * w[k] * v[j][k];
      const long double d = a[i][j] - s;
      res += d * d;
    }
  const int k = m < n ? m : n;
  long double ou = 0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      long double s = 0;
      for (int i = 0; i < m; ++i) s += static_cast<long double>(u[i][p]) * u[i][q];
      const long double want = (p == q && p < k) ? 1 : 0;
      ou += (s - want) * (s - want);
    }
  long double ov = 0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      long double s = 0;
      for (int i = 0; i < n; ++i) s += static_cast<long double>(v[i][p]) * v[i][q];
      const long double want = p == q ? 1 : 0;
      ov += (s - want) * (s - want);
    }
  const double norm_a = Frobenius(a);
  const int mx = m > n ? m : n;
  SvdRatios r;
  r.backward = norm_a == 0 ? static_cast<double>(std::sqrt(res))
                           : static_cast<double>(std::sqrt(res)) / (norm_a * mx * kEps);
  r.orth_u = static_cast<double>(std::sqrt(ou)) / ((m > 0 ? m : 1) * kEps);
  r.orth_v = static_cast<double>(std::sqrt(ov)) / ((n > 0 ? n : 1) * kEps);
  return r;
}

struct Shape {
  int m, n;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.m << "x" << s.n; }

class SvdShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SvdShapes, FactorsAreBackwardStableAndOrthogonal) {
  const Shape s = GetParam();
  for (double scale : {1.0, 1e-150, 1e150}) {
    const SvdRatios r = Decompose(RandomMatrix(s.m, s.n, 17u * s.m + s.n, scale));
    EXPECT_LT(r.backward, kRatioLimit) << s.m << "x" << s.n << " scale " << scale;
    EXPECT_LT(r.orth_u, kRatioLimit) << s.m << "x" << s.n;
    EXPECT_LT(r.orth_v, kRatioLimit) << s.m << "x" << s.n;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SvdShapes,
                         ::testing::Values(Shape{1, 1}, Shape{1, 5}, Shape{5, 1}, Shape{6, 6},
                                           Shape{40, 6}, Shape{6, 40}, Shape{120, 90},
                                           Shape{90, 120}, Shape{200, 120}));

TEST(Svdcmp, IllConditionedAndGradedMatrices) {
  NRMat<double> graded(8, 5);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 5; ++j) graded[i][j] = std::pow(10.0, -3.0 * j) * (1.0 + i * j);
  for (const NRMat<double>& a : {Hilbert(10), graded}) {
    const SvdRatios r = Decompose(a);
    EXPECT_LT(r.backward, kRatioLimit);
    EXPECT_LT(r.orth_u, kRatioLimit);
    EXPECT_LT(r.orth_v, kRatioLimit);
  }
}

TEST(Svdcmp, KnownSingularValuesInAnyOrder) {
  const double data[] = {0, 3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 0};  // 4 x 3
  NRMat<double> u(data, 4, 3);
  NRVec<double> w(3);
  NRMat<double> v(3, 3);
  NR::svdcmp(u, w, v);
  std::vector<double> got = {w[0], w[1], w[2]};
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got[0], 0.0);
  EXPECT_NEAR(got[1], 3.0, 4 * kEps * 4);
  EXPECT_NEAR(got[2], 4.0, 4 * kEps * 4);
}

TEST(Svdcmp, WideMatrixPadsWAndU) {
  NRMat<double> a = RandomMatrix(2, 5, 3);
  NRMat<double> u(a);
  NRVec<double> w(5);
  NRMat<double> v(5, 5);
  NR::svdcmp(u, w, v);
  for (int j = 2; j < 5; ++j) {
    EXPECT_EQ(w[j], 0.0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(u[i][j], 0.0);
  }
}

TEST(Svdcmp, ZeroAndEmptyMatrices) {
  NRMat<double> zero(0.0, 4, 3);
  NRVec<double> w(3);
  NRMat<double> v(3, 3);
  NR::svdcmp(zero, w, v);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(w[j], 0.0);
  EXPECT_LT(Decompose(NRMat<double>(0.0, 4, 3)).orth_v, kRatioLimit);

  NRMat<double> no_rows(0, 2);
  NRVec<double> w2(2);
  NRMat<double> v2(2, 2);
  NR::svdcmp(no_rows, w2, v2);
  EXPECT_EQ(w2[0], 0.0);
  EXPECT_EQ(v2[0][0], 1.0);
  EXPECT_EQ(v2[0][1], 0.0);
}

TEST(Svdcmp, NonFiniteInputEndsThroughTheKitError) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    const auto r = nms_testing::RunChild([bad] {
      NRMat<double> a(1.0, 3, 2);
      a[1][1] = bad;
      NRVec<double> w(2);
      NRMat<double> v(2, 2);
      NR::svdcmp(a, w, v);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              nms_testing::KitFailureText("no convergence in 30 svdcmp iterations"));
    EXPECT_EQ(r.out, "");
  }
}

TEST(Svbksb, ZeroSingularValuesContributeNothing) {
  // A = diag(2, 5) with w[1] zeroed: only the first component is solved.
  const double data[] = {2, 0, 0, 5};
  NRMat<double> u(data, 2, 2);
  NRVec<double> w(2);
  NRMat<double> v(2, 2);
  NR::svdcmp(u, w, v);
  for (int j = 0; j < 2; ++j)
    if (w[j] > 3) w[j] = 0.0;
  const double bdata[] = {4, 10};
  NRVec<double> b(bdata, 2);
  NRVec<double> x(2);
  NR::svbksb(u, w, v, b, x);
  EXPECT_NEAR(x[0], 2.0, 4 * kEps);
  EXPECT_EQ(x[1], 0.0);
}

}  // namespace
