// Tests of the five-point derivatives and the Jacobian.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "differentiation/numdiff.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::kEps;

// An estimate sums five products whose weights add up to at most 128/12 < 11
// in magnitude; with a rounding in every weight, product and sum, and in the
// samples themselves, 64 eps times the largest sample over h bounds the
// rounding error comfortably.
constexpr double kEstimateRoundingLimit = 64;

// A weight is one correctly rounded quotient of small integers: a couple of
// ulps at most.
constexpr double kWeightUlps = 4;

const double kSentinel = -12345.678;

// The weights in twelfths, row s = -2 .. +2, column f[k-2] .. f[k+2].
constexpr int kTwelfths[5][5] = {
    {-25, 48, -36, 16, -3}, {-3, -10, 18, -6, 1},  {1, -8, 0, 8, -1},
    {-1, 6, -18, 10, 3},    {3, -16, 36, -48, 25},
};

// The step numjf must use: the double 1.0001 - 1, given by its bits.
double NumjfStep() {
  const std::uint64_t bits = 0x3F1A36E2EB1C4000ull;
  double h;
  std::memcpy(&h, &bits, sizeof h);
  return h;
}

// The stencil centre of point i among n, as the formulas place it.
int Centre(int i, int n) {
  if (i <= 3) return 3;
  if (i <= n - 2) return i;
  return n - 2;
}

NRVec<double> Filled(int size, double value) { return NRVec<double>(value, size); }

TEST(Numder, UnitSamplesGiveTheWeightTable) {
  // With f the t-th unit sample and h = 1, df[i] is the weight of f[t] in the
  // estimate at point i: that checks both the stencil placement and each
  // weight, for the smallest n and for larger ones.
  for (int n : {5, 6, 8, 11}) {
    for (int t = 1; t <= n; ++t) {
      NRVec<double> f = Filled(n + 1, 0.0);
      f[0] = 7.0;  // never read
      f[t] = 1.0;
      NRVec<double> df = Filled(n + 1, kSentinel);
      numder(f, df, 1.0, n);
      EXPECT_EQ(df[0], kSentinel);
      for (int i = 1; i <= n; ++i) {
        const int k = Centre(i, n);
        const int s = i - k;
        const int col = t - k + 2;
        const double expected = (col >= 0 && col < 5) ? kTwelfths[s + 2][col] / 12.0 : 0.0;
        EXPECT_NEAR(df[i], expected, kWeightUlps * kEps * std::fabs(expected))
            << "n=" << n << " t=" << t << " i=" << i;
      }
    }
  }
}

struct Poly {
  int degree;
  double c[5];  // c[0] + c[1] x + ... + c[4] x^4
  long double Value(long double x) const {
    long double v = 0;
    for (int d = degree; d >= 0; --d) v = v * x + c[d];
    return v;
  }
  long double Slope(long double x) const {
    long double v = 0;
    for (int d = degree; d >= 1; --d) v = v * x + d * c[d];
    return v;
  }
};

TEST(Numder, ExactForPolynomialsUpToDegreeFour) {
  const Poly polys[] = {
      {0, {3.5}},
      {1, {-1, 2}},
      {2, {0.5, -3, 1.25}},
      {3, {2, 0, -1, 0.75}},
      {4, {1, -2, 3, -0.5, 0.125}},
      {4, {-7, 0, 0, 0, 2}},
  };
  for (const Poly& p : polys) {
    for (int n : {5, 7, 12, 40}) {
      for (double h : {0.25, 0.01, 3.0}) {
        const double x0 = -1.5;
        NRVec<double> f(n + 1);
        f[0] = kSentinel;
        double fmax = 0;
        for (int i = 1; i <= n; ++i) {
          f[i] = static_cast<double>(p.Value(x0 + (i - 1) * static_cast<long double>(h)));
          fmax = std::fmax(fmax, std::fabs(f[i]));
        }
        NRVec<double> df = Filled(n + 1, kSentinel);
        numder(f, df, h, n);
        EXPECT_EQ(df[0], kSentinel);
        const double tol = kEstimateRoundingLimit * kEps * fmax / h;
        for (int i = 1; i <= n; ++i) {
          const double exact =
              static_cast<double>(p.Slope(x0 + (i - 1) * static_cast<long double>(h)));
          EXPECT_NEAR(df[i], exact, tol)
              << "degree " << p.degree << " n=" << n << " h=" << h << " i=" << i;
        }
      }
    }
  }
}

TEST(Numder, DegreeFiveIsNotExact) {
  // The formulas are exact up to degree four only: x^5 sampled at 0..4 shows
  // a visible error, so the exactness above is not an accident of the data.
  NRVec<double> f(6);
  for (int i = 1; i <= 5; ++i) f[i] = std::pow(i - 1.0, 5);
  NRVec<double> df = Filled(6, 0.0);
  numder(f, df, 1.0, 5);
  EXPECT_GT(std::fabs(df[3] - 5 * std::pow(2.0, 4)), 1.0);
}

TEST(Numder, TooFewPointsReportsAndLeavesDfUntouched) {
  for (int n : {4, 1, 0, -3}) {
    const auto r = nms::test_support::RunChild([n] {
      NRVec<double> f = Filled(8, 1.0);
      NRVec<double> df = Filled(8, kSentinel);
      numder(f, df, 0.5, n);
      bool untouched = true;
      for (int i = 0; i < df.size(); ++i) untouched = untouched && df[i] == kSentinel;
      std::printf("%s\n", untouched ? "untouched" : "changed");
    });
    EXPECT_TRUE(r.exited) << n;
    EXPECT_EQ(r.status, 0) << n;
    EXPECT_EQ(r.err, "\nToo few points for numerical differentiation.\n") << n;
    EXPECT_EQ(r.err.size(), 47u);
    EXPECT_EQ(r.out, "untouched\n") << n;
  }
}

// --- numjf ---------------------------------------------------------------

double Rosen(double x0, double x1) {
  return 100 * (x0 * x0 - x1) * (x0 * x0 - x1) + (x0 - 1) * (x0 - 1);
}

std::vector<std::vector<double>> g_calls;

void RosenRecorded(NRVec<double> x, NRVec<double>& f) {
  g_calls.push_back({x[0], x[1]});
  f[0] = Rosen(x[0], x[1]);
}

TEST(Numjf, TestFunctionMatchesTheAnalyticGradient) {
  const double points[][2] = {{0, 0}, {1, 1}, {-1.2, 1}, {0.3, 1.7}, {2, 0.5}, {1.9, 3.6}};
  for (const auto& pt : points) {
    NRVec<double> x(2);
    x[0] = pt[0];
    x[1] = pt[1];
    NRMat<double> J(1, 2);
    g_calls.clear();
    numjf(x, RosenRecorded, J);
    double fmax = 0;
    for (const auto& c : g_calls) fmax = std::fmax(fmax, std::fabs(Rosen(c[0], c[1])));
    const double tol = kEstimateRoundingLimit * kEps * fmax / NumjfStep();
    const double a = pt[0] * pt[0] - pt[1];
    EXPECT_NEAR(J[0][0], 400 * pt[0] * a + 2 * (pt[0] - 1), tol) << pt[0] << "," << pt[1];
    EXPECT_NEAR(J[0][1], -200 * a, tol) << pt[0] << "," << pt[1];
    EXPECT_EQ(x[0], pt[0]);
    EXPECT_EQ(x[1], pt[1]);
  }
}

TEST(Numjf, TenCallsFirstCoordinateFirstWithTheExactStep) {
  NRVec<double> x(2);
  x[0] = 0.3;
  x[1] = -1.1;
  NRMat<double> J(1, 2);
  g_calls.clear();
  numjf(x, RosenRecorded, J);
  ASSERT_EQ(g_calls.size(), 10u);
  const double h = NumjfStep();
  EXPECT_NE(h, 1e-4);
  for (int t = 0; t < 5; ++t) {
    EXPECT_EQ(g_calls[t][0], x[0] + (t - 2) * h) << t;
    EXPECT_EQ(g_calls[t][1], x[1]) << t;
    EXPECT_EQ(g_calls[5 + t][0], x[0]) << t;
    EXPECT_EQ(g_calls[5 + t][1], x[1] + (t - 2) * h) << t;
  }
}

// Two outputs of three variables, polynomials of degree <= 4 in each, so the
// central formula is exact up to rounding:
//   f0 = x0^2 x1 + x2,  f1 = x1^4 - 3 x0 x2.
int g_vector_calls = 0;

void TwoByThree(NRVec<double> x, NRVec<double>& f) {
  ++g_vector_calls;
  f[0] = x[0] * x[0] * x[1] + x[2];
  f[1] = x[1] * x[1] * x[1] * x[1] - 3 * x[0] * x[2];
}

TEST(Numjf, RowsAreOutputsColumnsAreVariables) {
  NRVec<double> x(4);  // one element more than J has columns: it is not used
  x[0] = 1.5;
  x[1] = -0.5;
  x[2] = 2;
  x[3] = 99;
  NRMat<double> J(2, 3);
  g_vector_calls = 0;
  numjf(x, TwoByThree, J);
  EXPECT_EQ(g_vector_calls, 30);
  const double tol = kEstimateRoundingLimit * kEps * 16 / NumjfStep();
  const double expected[2][3] = {
      {2 * x[0] * x[1], x[0] * x[0], 1},
      {-3 * x[2], 4 * x[1] * x[1] * x[1], -3 * x[0]},
  };
  for (int r = 0; r < 2; ++r) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(J[r][j], expected[r][j], tol) << r << "," << j;
  }
}

TEST(Numjf, EmptyJacobianIsLeftAloneAndFnNeverCalled) {
  NRVec<double> x(2, 2);
  NRMat<double> no_rows(0, 2);
  NRMat<double> no_cols(1, 0);
  g_vector_calls = 0;
  numjf(x, TwoByThree, no_rows);
  numjf(x, TwoByThree, no_cols);
  EXPECT_EQ(g_vector_calls, 0);
  EXPECT_EQ(no_rows.nrows(), 0);
  EXPECT_EQ(no_cols.ncols(), 0);
}

}  // namespace
