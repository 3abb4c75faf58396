#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/gaussj_internal.h"
#include "kit/nr.h"
#include "testing/child.h"
#include "testing/kernel_sets.h"
#include "testing/outcomes.h"
#include "testing/test_matrices.h"
#include "testing/tolerances.h"

namespace {

using nms::test_support::FromRows;
using nms::test_support::kEps;
using nms::test_support::RunChild;

// ||A*X - I|| / (||A|| ||X|| n eps) for the inverse X, and the same with B
// for the solutions: Gauss-Jordan with complete pivoting keeps these small.
using nms::test_support::kBackwardErrorLimit;

TEST(Gaussj, InverseAndSolutionsOfRandomMatrices) {
  for (int n : {1, 2, 3, 8, 33, 90}) {
    const NRMat<double> a = nms::test_support::RandomMatrix(n, n, 300 + n);
    const NRMat<double> b = nms::test_support::RandomMatrix(n, 3, 400 + n);
    NRMat<double> inverse(a), x(b);
    NR::gaussj(inverse, x);

    const double inverse_ratio =
        nms::test_support::ProductMinusNorm(a, inverse, nms::test_support::Identity(n)) /
        (nms::test_support::Frobenius(a) * nms::test_support::Frobenius(inverse) * n * kEps);
    EXPECT_LT(inverse_ratio, kBackwardErrorLimit) << "n = " << n;

    const double solve_ratio = nms::test_support::ProductMinusNorm(a, x, b) /
                               ((nms::test_support::Frobenius(a) * nms::test_support::Frobenius(x) +
                                 nms::test_support::Frobenius(b)) *
                                n * kEps);
    EXPECT_LT(solve_ratio, kBackwardErrorLimit) << "n = " << n;
  }
}

// The fused search against the plain one: the same pivots and arithmetic,
// so the inverse and the solutions bit for bit. Random matrices; ties among
// the candidates (small integers, a permutation matrix); zeros that skip
// rows of the update; more right-hand sides than rows and none.
class GaussjFast : public nms::test_support::OverKernelSets {};

TEST_P(GaussjFast, FusedSearchBitForBitThePlainOne) {
  struct Case {
    std::string name;
    NRMat<double> a;
    int rhs;
  };
  std::vector<Case> cases;
  for (int n : {1, 2, 3, 8, 33, 90}) {
    cases.push_back(
        {"random" + std::to_string(n), nms::test_support::RandomMatrix(n, n, 500 + n), 2});
  }
  NRMat<double> ties = nms::test_support::RandomMatrix(40, 40, 9);
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) ties[i][j] = std::round(ties[i][j] * 3.0);
    ties[i][i] = 4.0;
  }
  cases.push_back({"integer_ties", ties, 3});
  NRMat<double> permutation(0.0, 6, 6);
  for (int i = 0; i < 6; ++i) permutation[i][(i * 5 + 2) % 6] = -1.0;
  cases.push_back({"permutation", permutation, 7});
  cases.push_back(
      {"sparse", FromRows({{0, 2, 0, 0}, {1, 0, 0, 3}, {0, 0, 5, 0}, {0, 1, 0, 1}}), 0});
  for (int n : {5, 7, 13, 130}) {
    cases.push_back(
        {"random" + std::to_string(n), nms::test_support::RandomMatrix(n, n, 700 + n), 1});
  }
  // Mostly zeros: many factors are zero, and the rows they leave alone stay
  // as they are.
  NRMat<double> mostly_zero = nms::test_support::RandomMatrix(50, 50, 13);
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 50; ++j) {
      if ((i * 7 + j * 3) % 5 != 0 && i != j) mostly_zero[i][j] = 0.0;
    }
  }
  cases.push_back({"mostly_zero", mostly_zero, 2});
  // Equal magnitudes of both signs, and signed zeros, among the candidates.
  NRMat<double> signs(0.0, 11, 11);
  for (int i = 0; i < 11; ++i) {
    for (int j = 0; j < 11; ++j) {
      signs[i][j] = ((i * 3 + j) % 4 == 0) ? -0.0 : ((i + j) % 2 ? 2 : -2);
    }
    signs[i][i] = (i % 3) + 1.0;
  }
  cases.push_back({"signs_and_zeros", signs, 2});
  // A NaN or an infinity met by the searches (only the one-by-one search
  // sees a NaN the same way).
  NRMat<double> nan = nms::test_support::RandomMatrix(9, 9, 10);
  nan[6][3] = std::nan("");
  cases.push_back({"nan", nan, 1});
  NRMat<double> nan_first = nms::test_support::RandomMatrix(6, 6, 11);
  nan_first[0][0] = std::nan("");
  cases.push_back({"nan_first", nan_first, 1});
  NRMat<double> inf = nms::test_support::RandomMatrix(10, 10, 12);
  inf[4][8] = -HUGE_VAL;
  cases.push_back({"infinity", inf, 1});

  for (const Case& c : cases) {
    const int n = c.a.nrows();
    const NRMat<double> b = nms::test_support::RandomMatrix(n, c.rhs, 600 + n);
    NRMat<double> plain(c.a), plain_b(b);
    nms::kit::GaussJordanPlain(plain, plain_b);
    NRMat<double> fused(c.a), fused_b(b);
    nms::kit::GaussJordanFast(fused, fused_b, Kernels());
    EXPECT_TRUE(nms::test_support::SameBits(fused, plain)) << c.name << " " << SetName();
    EXPECT_TRUE(nms::test_support::SameBits(fused_b, plain_b)) << c.name << " " << SetName();
    // gaussj itself, through its dispatch, gives the same.
    NRMat<double> dispatched(c.a), dispatched_b(b);
    NR::gaussj(dispatched, dispatched_b);
    EXPECT_TRUE(nms::test_support::SameBits(dispatched, plain)) << c.name;
    EXPECT_TRUE(nms::test_support::SameBits(dispatched_b, plain_b)) << c.name;
  }
}
NMS_OVER_KERNEL_SETS(GaussjFast);

TEST(Gaussj, ExactCases) {
  // Powers of two and permutations invert without rounding.
  NRMat<double> diag = FromRows({{2, 0, 0}, {0, 0.25, 0}, {0, 0, -8}});
  NRMat<double> rhs = FromRows({{1, 2}, {1, 0}, {4, 8}});
  NR::gaussj(diag, rhs);
  EXPECT_TRUE(
      nms::test_support::SameValues(diag, FromRows({{0.5, 0, 0}, {0, 4, 0}, {0, 0, -0.125}})));
  EXPECT_TRUE(nms::test_support::SameValues(rhs, FromRows({{0.5, 1}, {4, 0}, {-0.5, -1}})));

  // A permutation: its inverse is its transpose.
  NRMat<double> perm = FromRows({{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}});
  NRMat<double> perm_t(4, 4);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) perm_t[j][i] = perm[i][j];
  }
  NRMat<double> none(4, 0);
  NR::gaussj(perm, none);
  EXPECT_TRUE(nms::test_support::SameValues(perm, perm_t));

  NRMat<double> one = FromRows({{4.0}});
  NRMat<double> b = FromRows({{2.0}});
  NR::gaussj(one, b);
  EXPECT_EQ(one[0][0], 0.25);
  EXPECT_EQ(b[0][0], 0.5);
}

TEST(Gaussj, FullPivotingHandlesAZeroLeadingElement) {
  // Without pivoting the first step would divide by zero.
  NRMat<double> a = FromRows({{0, 2, 1}, {1, 0, 0}, {3, 0, 1}});
  const NRMat<double> original(a);
  NRMat<double> none(3, 0);
  NR::gaussj(a, none);
  const double residual =
      nms::test_support::ProductMinusNorm(original, a, nms::test_support::Identity(3));
  EXPECT_LT(residual, kBackwardErrorLimit * 3 * kEps);
}

TEST(Gaussj, ZeroPivotEndsThroughTheKit) {
  struct Case {
    const char* name;
    NRMat<double> a;
  };
  std::vector<Case> cases;
  cases.push_back({"zero row", FromRows({{1, 2}, {0, 0}})});
  cases.push_back({"dependent rows", FromRows({{1, 2}, {2, 4}})});
  cases.push_back({"zero matrix", FromRows({{0, 0}, {0, 0}})});
  cases.push_back({"zero column", FromRows({{1, 0, 2}, {3, 0, 4}, {5, 0, 6}})});
  for (auto& c : cases) {
    auto r = RunChild([&] {
      NRMat<double> b(c.a.nrows(), 1);
      for (int i = 0; i < c.a.nrows(); ++i) b[i][0] = 1.0;
      NR::gaussj(c.a, b);
    });
    SCOPED_TRACE(c.name);
    nms::test_support::ExpectKitExit(r, "gaussj: Singular Matrix");
  }
}

TEST(Gaussj, ShapeErrorsEndThroughTheKit) {
  auto not_square = RunChild([] {
    NRMat<double> a(2, 3), b(2, 1);
    NR::gaussj(a, b);
  });
  EXPECT_EQ(not_square.status, 1);
  EXPECT_EQ(not_square.err, nms::test_support::KitFailureText("gaussj: the matrix is not square"));

  auto rhs_rows = RunChild([] {
    NRMat<double> a = nms::test_support::Identity(2);
    NRMat<double> b(3, 1);
    NR::gaussj(a, b);
  });
  EXPECT_EQ(rhs_rows.status, 1);
  EXPECT_EQ(rhs_rows.err, nms::test_support::KitFailureText(
                              "gaussj: the right-hand sides do not match the matrix"));
}

}  // namespace
