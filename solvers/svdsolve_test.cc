#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kit/nr.h"
#include "solvers/solve.h"
#include "solvers/svdsolve_internal.h"
#include "solvers/svdsolve_rows.h"
#include "testing/child.h"
#include "testing/long_double.h"
#include "testing/test_matrices.h"

namespace {

using nms::test_support::FromRows;
using nms::test_support::SameBits;
using nms::test_support::VecOf;

using nms::test_support::kEps;
// Solutions of small well-conditioned systems agree with the exact answer to a
// few units of rounding per unknown.
constexpr double kSmallSystemTolerance = 64 * kEps;

TEST(SVDsolve, ExactSolutionAndUnchangedArguments) {
  NRMat<double> a = FromRows({{1, 2}, {3, 4}, {5, 7}});
  NRVec<double> b = VecOf({1 * 2 + 2 * -1.0, 3 * 2 + 4 * -1.0, 5 * 2 + 7 * -1.0});
  const NRMat<double> a0(a);
  const NRVec<double> b0(b);
  NRVec<double> x(2);
  SVDsolve(a, b, x);
  EXPECT_NEAR(x[0], 2.0, kSmallSystemTolerance * 10);
  EXPECT_NEAR(x[1], -1.0, kSmallSystemTolerance * 10);
  EXPECT_TRUE(SameBits(a, a0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i], b0[i]);
}

TEST(SVDsolve, LeastSquaresOfAnInconsistentSystem) {
  NRMat<double> a = FromRows({{1, 0}, {0, 1}, {1, 1}});
  NRVec<double> b = VecOf({1, 1, 0});
  NRVec<double> x(2);
  SVDsolve(a, b, x);
  EXPECT_NEAR(x[0], 1.0 / 3, kSmallSystemTolerance);
  EXPECT_NEAR(x[1], 1.0 / 3, kSmallSystemTolerance);
}

TEST(SVDsolve, AllZeroMatrixGivesZero) {
  NRMat<double> a(0.0, 4, 3);
  NRVec<double> b = VecOf({1, 2, 3, 4});
  NRVec<double> x(7.0, 3);
  SVDsolve(a, b, x);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(x[j], 0.0);
}

TEST(SVDsolve, IdenticalColumnsShareTheSolution) {
  NRMat<double> a = FromRows({{1, 1, 2}, {2, 2, -1}, {3, 3, 0}, {-1, -1, 5}});
  NRVec<double> b = VecOf({3, 1, 2, 7});
  NRVec<double> x(3);
  SVDsolve(a, b, x);
  EXPECT_NEAR(x[0], x[1], kSmallSystemTolerance * 4);
  // The minimum-norm solution of the reduced problem: same as solving with
  // the merged column and halving its coefficient.
  NRMat<double> merged = FromRows({{2, 2}, {4, -1}, {6, 0}, {-2, 5}});
  NRVec<double> y(2);
  SVDsolve(merged, b, y);
  EXPECT_NEAR(x[0], y[0], kSmallSystemTolerance * 4);
  EXPECT_NEAR(x[2], y[1], kSmallSystemTolerance * 4);
}

TEST(SVDsolve, WideSystemGivesTheMinimumNormSolution) {
  // x0 + x1 + x2 = 3 has the minimum-norm solution (1, 1, 1).
  NRMat<double> a = FromRows({{1, 1, 1}});
  NRVec<double> b = VecOf({3});
  NRVec<double> x(3);
  SVDsolve(a, b, x);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j], 1.0, kSmallSystemTolerance);

  // A random 3 x 5 system: the solution satisfies A x = b and lies in the row
  // space of A (x = A^T y for the y of A A^T y = b).
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  NRMat<double> w(3, 5);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) w[i][j] = u(gen);
  NRVec<double> c = VecOf({0.5, -1, 2});
  NRVec<double> z(5);
  SVDsolve(w, c, z);
  NRMat<double> aat(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      double s = 0;
      for (int j = 0; j < 5; ++j) s += w[i][j] * w[k][j];
      aat[i][k] = s;
    }
  NRVec<double> y(3);
  SVDsolve(aat, c, y);
  for (int j = 0; j < 5; ++j) {
    double s = 0;
    for (int i = 0; i < 3; ++i) s += w[i][j] * y[i];
    EXPECT_NEAR(z[j], s, 1e3 * kEps);
  }
}

TEST(SVDsolve2, ThresholdsZeroOneAndTheDefault) {
  NRMat<double> a = FromRows({{3, 0}, {0, 1e-3}, {0, 0}});
  NRVec<double> b = VecOf({6, 1e-3, 5});
  NRVec<double> x(2);
  SVDsolve2(a, b, x, 0.0);  // keeps every non-zero singular value
  EXPECT_NEAR(x[0], 2.0, kSmallSystemTolerance);
  EXPECT_NEAR(x[1], 1.0, 1e-12);
  SVDsolve2(a, b, x, 1.0);  // keeps only the largest
  EXPECT_NEAR(x[0], 2.0, kSmallSystemTolerance);
  EXPECT_EQ(x[1], 0.0);

  NRMat<double> h(6, 6);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) h[i][j] = 1.0 / (i + j + 1);
  NRVec<double> hb(1.0, 6);
  NRVec<double> x1(6), x2(6);
  SVDsolve(h, hb, x1);
  SVDsolve2(h, hb, x2, 1e-6);
  for (int j = 0; j < 6; ++j) EXPECT_EQ(x1[j], x2[j]);
}

// SVDsolveRank gives SVDsolve's bits and counts the singular values used; the
// expected ranks are known from the construction of each matrix.
TEST(SVDsolveRank, SameSolutionAsSVDsolveAndTheRankOfTheSystem) {
  struct Case {
    const char* what;
    NRMat<double> a;
    int rank;
  };
  std::mt19937_64 gen(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  NRMat<double> full(12, 6), line(12, 6), scaled(12, 6);
  for (int i = 0; i < 12; ++i) {
    // Random points in general position; points on the line y = 2x - 1;
    // the design rows of the quadratic surface at map coordinates in
    // kilometres (x up to 870), where the squares outgrow the constant
    // column by more than a millionth.
    const double x = u(gen), y = u(gen), yl = 2 * x - 1;
    const double xk = 435 * (x + 1), yk = 800 * (y + 1);
    const double rf[6] = {x * x, y * y, x * y, x, y, 1};
    const double rl[6] = {x * x, yl * yl, x * yl, x, yl, 1};
    const double rk[6] = {xk * xk, yk * yk, xk * yk, xk, yk, 1};
    for (int j = 0; j < 6; ++j) {
      full[i][j] = rf[j];
      line[i][j] = rl[j];
      scaled[i][j] = rk[j];
    }
  }
  const Case cases[] = {
      {"general position", full, 6},
      // On a line, y is a function of x: x^2, x*y, y^2 and x, y, 1 span
      // only the three columns 1, x and x^2.
      {"on a line", line, 3},
      {"kilometres", scaled, 5},
      {"all zero", NRMat<double>(0.0, 4, 3), 0},
      {"identical columns", FromRows({{1, 1, 2}, {2, 2, -1}, {3, 3, 0}, {-1, -1, 5}}), 2},
      {"wide", FromRows({{1, 1, 1}}), 1},
  };
  for (const Case& k : cases) {
    NRMat<double> a(k.a);
    NRVec<double> b(a.nrows());
    for (int i = 0; i < b.size(); ++i) b[i] = u(gen);
    NRVec<double> x1(a.ncols()), x2(a.ncols()), x3(a.ncols()), h(a.nrows());
    SVDsolve(a, b, x1);
    EXPECT_EQ(SVDsolveRank(a, b, x2), k.rank) << k.what;
    EXPECT_TRUE(SameBits(x1, x2)) << k.what;
    // The leverages come from the same decomposition: the same bits again,
    // and the trace of the hat matrix, a projection, is its rank.
    EXPECT_EQ(SVDsolveLeverage(a, b, x3, h), k.rank) << k.what;
    EXPECT_TRUE(SameBits(x1, x3)) << k.what;
    double trace = 0;
    for (int i = 0; i < h.size(); ++i) {
      EXPECT_GE(h[i], -kSmallSystemTolerance) << k.what;
      EXPECT_LE(h[i], 1 + kSmallSystemTolerance) << k.what;
      trace += h[i];
    }
    EXPECT_NEAR(trace, k.rank, kSmallSystemTolerance * a.nrows()) << k.what;
  }
  auto r = nms::test_support::RunChild([] {
    NRMat<double> a(1.0, 3, 2);
    NRVec<double> b(1.0, 4), x(2);
    SVDsolveRank(a, b, x);
  });
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out, "Matrix/vector dimension error in SVDsolveRank. \n");
}

// The leverages of a full-rank system against the long-double normal
// equations, h[i] = a_i^T (A^T A)^-1 a_i, and the leave-one-out residual
// e[i] / (1 - h[i]) against a fit made without row i.
TEST(SVDsolveLeverage, HatDiagonalAndLeaveOneOut) {
  constexpr int m = 10, n = 4;
  NRMat<double> a = nms::test_support::RandomMatrix(m, n, 7);
  NRVec<double> b = nms::test_support::RandomVector(m, 8);
  NRVec<double> x(n), h(m);
  ASSERT_EQ(SVDsolveLeverage(a, b, x, h), n);

  // (A^T A)^-1 by Gauss-Jordan in long double (A^T A is positive definite).
  long double g[n][2 * n] = {};
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      for (int i = 0; i < m; ++i) g[r][c] += static_cast<long double>(a[i][r]) * a[i][c];
    }
    g[r][n + r] = 1;
  }
  for (int p = 0; p < n; ++p) {
    for (int r = 0; r < n; ++r) {
      if (r == p) continue;
      const long double f = g[r][p] / g[p][p];
      for (int c = 0; c < 2 * n; ++c) g[r][c] -= f * g[p][c];
    }
  }
  // A well-conditioned random system: the leverages agree to a few hundred
  // units of rounding.
  constexpr double kLeverageTolerance = 256 * kEps;
  for (int i = 0; i < m; ++i) {
    long double hi = 0;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) hi += a[i][r] * (g[r][n + c] / g[r][r]) * a[i][c];
    }
    EXPECT_NEAR(h[i], static_cast<double>(hi), kLeverageTolerance) << i;

    NRMat<double> without(m - 1, n);
    NRVec<double> bw(m - 1), xw(n);
    for (int k = 0, r = 0; k < m; ++k) {
      if (k == i) continue;
      for (int j = 0; j < n; ++j) without[r][j] = a[k][j];
      bw[r++] = b[k];
    }
    SVDsolve(without, bw, xw);
    double e = b[i], ew = b[i];
    for (int j = 0; j < n; ++j) {
      e -= a[i][j] * x[j];
      ew -= a[i][j] * xw[j];
    }
    EXPECT_NEAR(e / (1 - h[i]), ew, 1e3 * kEps) << i;
  }

  auto r = nms::test_support::RunChild([] {
    NRMat<double> a(1.0, 3, 2);
    NRVec<double> b(1.0, 3), x(2), h(2);
    SVDsolveLeverage(a, b, x, h);
  });
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.out, "Matrix/vector dimension error in SVDsolveLeverage. \n");
}

// The overwriting forms and the forms that take A a block of rows at a time
// against the public ones on tall matrices of the tall path's shapes and
// beside them, of full and of low rank, graded and scaled: the same solution,
// count and leverages bit for bit, and A left holding the U of NR::svdcmp.
TEST(SolveOverwriting, SameBitsAsThePublicFormsAndAHoldsU) {
  namespace ts = nms::test_support;
  struct Case {
    const char* what;
    NRMat<double> a;
  };
  std::vector<Case> cases;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    const int n = static_cast<int>(seed);
    cases.push_back({"random", ts::RandomMatrix(1000 + 37 * n, n, seed)});
    cases.push_back({"random, 6 columns", ts::RandomMatrix(500 * n + 3, 6, seed + 10)});
    cases.push_back({"low rank", ts::LowRank(700, 6, n - 1 > 0 ? n - 1 : 1, seed)});
    cases.push_back({"graded rows", ts::GradedRows(400, 6, 2.0 * n, seed)});
    cases.push_back({"graded rows, many blocks", ts::GradedRows(3000, 6, 2.0 * n, seed)});
    cases.push_back({"graded columns, many blocks", ts::GradedColumns(3000, 6, 2.0 * n, seed)});
    cases.push_back({"scaled", ts::Scaled(ts::RandomMatrix(300, 6, seed + 20), 1e200)});
  }
  cases.push_back({"random, 7 columns, an odd block", ts::RandomMatrix(2001, 7, 50)});
  cases.push_back({"short", ts::RandomMatrix(20, 6, 40)});
  cases.push_back({"wide", ts::RandomMatrix(4, 9, 41)});
  for (Case& c : cases) {
    const int m = c.a.nrows();
    const int n = c.a.ncols();
    const NRVec<double> b = ts::RandomVector(m, 99);
    NRVec<double> b1(b), x1(n), x2(n), x3(n), x4(n), h3(m), h4(m);
    const int rank = SVDsolveRank(c.a, b1, x1);
    const int leverage_rank = SVDsolveLeverage(c.a, b1, x3, h3);

    NRMat<double> u(c.a), v(n, n);
    NRVec<double> w(n);
    NR::svdcmp(u, w, v);

    NRMat<double> a2(c.a), a4(c.a);
    NRVec<double> b2(b), b4(b);
    EXPECT_EQ(nms::solve::svdsolve::SolveRankOverwriting(a2, b2, x2), rank) << c.what;
    EXPECT_EQ(nms::solve::svdsolve::SolveLeverageOverwriting(a4, b4, x4, h4), leverage_rank)
        << c.what;
    EXPECT_TRUE(SameBits(x1, x2)) << c.what;
    EXPECT_TRUE(SameBits(x3, x4)) << c.what;
    EXPECT_TRUE(SameBits(h3, h4)) << c.what;
    EXPECT_TRUE(SameBits(a2, u)) << c.what;
    EXPECT_TRUE(SameBits(a4, u)) << c.what;
    EXPECT_TRUE(SameBits(b2, b)) << c.what;
    EXPECT_TRUE(SameBits(b4, b)) << c.what;

    namespace svdsolve = nms::solve::svdsolve;
    NRVec<double> b5(b), x5(n), x6(n), h6(m);
    EXPECT_EQ(svdsolve::SolveByRows(m, n, ts::RowsOf(c.a), b5, x5, nullptr), rank) << c.what;
    EXPECT_EQ(svdsolve::SolveByRows(m, n, ts::RowsOf(c.a), b5, x6, &h6), leverage_rank) << c.what;
    EXPECT_TRUE(SameBits(x1, x5)) << c.what;
    EXPECT_TRUE(SameBits(x3, x6)) << c.what;
    EXPECT_TRUE(SameBits(h3, h6)) << c.what;
    EXPECT_TRUE(SameBits(b5, b)) << c.what;
  }
}

// The inverse Gram matrix of SolveByRows against A^T A formed in long double:
// G * (A^T A) is the identity to within the rounding of a decomposition,
// eps times kappa^2 (kappa = w_max / w_min) times a small multiple of n, on
// the tall path and beside it; with it asked for, x stays the same bits.
TEST(SolveByRows, InverseGramInvertsTheNormalMatrix) {
  namespace ts = nms::test_support;
  struct Case {
    const char* what;
    NRMat<double> a;
  };
  const Case cases[] = {{"tall path", ts::RandomMatrix(2000, 7, 5)},
                        {"graded columns", ts::GradedColumns(3000, 7, 3.0, 6)},
                        {"short", ts::RandomMatrix(20, 7, 7)}};
  for (const Case& c : cases) {
    const int m = c.a.nrows();
    const int n = c.a.ncols();
    NRVec<double> b = ts::RandomVector(m, 98), x1(n), x2(n), h1(m), h2(m);
    NRMat<double> g(n, n);
    nms::solve::svdsolve::SolveByRows(m, n, ts::RowsOf(c.a), b, x1, &h1);
    ASSERT_EQ(nms::solve::svdsolve::SolveByRows(m, n, ts::RowsOf(c.a), b, x2, &h2, &g), n);
    EXPECT_TRUE(SameBits(x1, x2)) << c.what;
    EXPECT_TRUE(SameBits(h1, h2)) << c.what;
    NRMat<double> u(c.a), v(n, n);
    NRVec<double> w(n);
    NR::svdcmp(u, w, v);
    const double kappa = *std::max_element(&w[0], &w[0] + n) / *std::min_element(&w[0], &w[0] + n);
    const ts::LMat la(c.a);
    const ts::LMat product = ts::LMat(g) * (ts::Transpose(la) * la);
    const double error = static_cast<double>(ts::Distance(product, ts::LMat::Identity(n)));
    EXPECT_LT(error / (n * kEps * kappa * kappa), 30) << c.what;
  }
}

TEST(SolveOverwriting, MismatchPrintsThePublicMessageAndAborts) {
  const NRMat<double> four_by_two(1.0, 4, 2);
  for (const bool with_leverage : {false, true}) {
    const auto r = nms::test_support::RunChild([&] {
      NRVec<double> b(3), x(2), h(4);
      nms::solve::svdsolve::SolveByRows(4, 2, nms::test_support::RowsOf(four_by_two), b, x,
                                        with_leverage ? &h : nullptr);
    });
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, with_leverage ? "Matrix/vector dimension error in SVDsolveLeverage. \n"
                                   : "Matrix/vector dimension error in SVDsolveRank. \n");
  }
  const auto gram = nms::test_support::RunChild([&] {
    NRVec<double> b(4), x(2), h(4);
    NRMat<double> g(2, 3);
    nms::solve::svdsolve::SolveByRows(4, 2, nms::test_support::RowsOf(four_by_two), b, x, &h, &g);
  });
  EXPECT_EQ(gram.signal, SIGABRT);
  EXPECT_EQ(gram.out, "Matrix/vector dimension error in SVDsolveLeverage. \n");
  auto rank = nms::test_support::RunChild([] {
    NRMat<double> a(1.0, 3, 2);
    NRVec<double> b(1.0, 3), x(3);
    nms::solve::svdsolve::SolveRankOverwriting(a, b, x);
  });
  EXPECT_EQ(rank.signal, SIGABRT);
  EXPECT_EQ(rank.out, "Matrix/vector dimension error in SVDsolveRank. \n");
  auto leverage = nms::test_support::RunChild([] {
    NRMat<double> a(1.0, 3, 2);
    NRVec<double> b(1.0, 3), x(2), h(2);
    nms::solve::svdsolve::SolveLeverageOverwriting(a, b, x, h);
  });
  EXPECT_EQ(leverage.signal, SIGABRT);
  EXPECT_EQ(leverage.out, "Matrix/vector dimension error in SVDsolveLeverage. \n");
}

struct BadSizes {
  int b_size;
  int x_size;
};

void PrintTo(const BadSizes& s, std::ostream* os) {
  *os << "b of " << s.b_size << ", x of " << s.x_size;
}

class SvdSolveSizes : public ::testing::TestWithParam<BadSizes> {};

TEST_P(SvdSolveSizes, MismatchPrintsTheMessageAndAborts) {
  const BadSizes s = GetParam();
  for (int which = 0; which < 2; ++which) {
    auto r = nms::test_support::RunChild([s, which] {
      NRMat<double> a(1.0, 3, 2);
      NRVec<double> b(1.0, s.b_size);
      NRVec<double> x(5.0, s.x_size);
      if (which == 0)
        SVDsolve(a, b, x);
      else
        SVDsolve2(a, b, x, 1e-6);
    });
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.out, which == 0 ? "Matrix/vector dimension error in SVDsolve. \n"
                                : "Matrix/vector dimension error in SVDsolve2. \n");
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SvdSolveSizes,
                         ::testing::Values(BadSizes{4, 2}, BadSizes{3, 3}, BadSizes{2, 1}));

}  // namespace
