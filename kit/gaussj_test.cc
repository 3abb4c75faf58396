#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/gaussj_internal.h"
#include "kit/nr.h"
#include "testing/child.h"
#include "testing/test_matrices.h"

namespace {

using nms_testing::FromRows;
using nms_testing::kEps;
using nms_testing::RunChild;

// ||A*X - I|| / (||A|| ||X|| n eps) for the inverse X, and the same with B
// for the solutions: Gauss-Jordan with complete pivoting keeps these small.
constexpr double kBackwardErrorLimit = 30;

TEST(Gaussj, InverseAndSolutionsOfRandomMatrices) {
  for (int n : {1, 2, 3, 8, 33, 90}) {
    const NRMat<double> a = nms_testing::RandomMatrix(n, n, 300 + n);
    const NRMat<double> b = nms_testing::RandomMatrix(n, 3, 400 + n);
    NRMat<double> inverse(a), x(b);
    NR::gaussj(inverse, x);

    const double inverse_ratio =
        nms_testing::ProductMinusNorm(a, inverse, nms_testing::Identity(n)) /
        (nms_testing::Frobenius(a) * nms_testing::Frobenius(inverse) * n * kEps);
    EXPECT_LT(inverse_ratio, kBackwardErrorLimit) << "n = " << n;

    const double solve_ratio =
        nms_testing::ProductMinusNorm(a, x, b) /
        ((nms_testing::Frobenius(a) * nms_testing::Frobenius(x) + nms_testing::Frobenius(b)) * n *
         kEps);
    EXPECT_LT(solve_ratio, kBackwardErrorLimit) << "n = " << n;
  }
}

// The fused search against the plain one: the same pivots and arithmetic,
// so the inverse and the solutions bit for bit. Random matrices; ties among
// the candidates (small integers, a permutation matrix); zeros that skip
// rows of the update; more right-hand sides than rows and none.
TEST(Gaussj, FusedSearchBitForBitThePlainOne) {
  struct Case {
    std::string name;
    NRMat<double> a;
    int rhs;
  };
  std::vector<Case> cases;
  for (int n : {1, 2, 3, 8, 33, 90}) {
    cases.push_back({"random" + std::to_string(n), nms_testing::RandomMatrix(n, n, 500 + n), 2});
  }
  NRMat<double> ties = nms_testing::RandomMatrix(40, 40, 9);
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) ties[i][j] = std::round(ties[i][j] * 3.0);
    ties[i][i] = 4.0;
  }
  cases.push_back({"integer_ties", ties, 3});
  NRMat<double> permutation(0.0, 6, 6);
  for (int i = 0; i < 6; ++i) permutation[i][(i * 5 + 2) % 6] = -1.0;
  cases.push_back({"permutation", permutation, 7});
  cases.push_back({"sparse", FromRows({{0, 2, 0, 0}, {1, 0, 0, 3}, {0, 0, 5, 0}, {0, 1, 0, 1}}), 0});

  for (const Case& c : cases) {
    const int n = c.a.nrows();
    const NRMat<double> b = nms_testing::RandomMatrix(n, c.rhs, 600 + n);
    NRMat<double> plain(c.a), plain_b(b), fused(c.a), fused_b(b);
    NR::nr_internal::GaussJordanPlain(plain, plain_b);
    NR::nr_internal::GaussJordanFused(fused, fused_b);
    EXPECT_TRUE(nms_testing::SameBits(fused, plain)) << c.name;
    EXPECT_TRUE(nms_testing::SameBits(fused_b, plain_b)) << c.name;
  }
}

TEST(Gaussj, ExactCases) {
  // Powers of two and permutations invert without rounding.
  NRMat<double> diag = FromRows({{2, 0, 0}, {0, 0.25, 0}, {0, 0, -8}});
  NRMat<double> rhs = FromRows({{1, 2}, {1, 0}, {4, 8}});
  NR::gaussj(diag, rhs);
  EXPECT_TRUE(nms_testing::SameValues(diag, FromRows({{0.5, 0, 0}, {0, 4, 0}, {0, 0, -0.125}})));
  EXPECT_TRUE(nms_testing::SameValues(rhs, FromRows({{0.5, 1}, {4, 0}, {-0.5, -1}})));

  // A permutation: its inverse is its transpose.
  NRMat<double> perm = FromRows({{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}});
  NRMat<double> perm_t(4, 4);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) perm_t[j][i] = perm[i][j];
  }
  NRMat<double> none(4, 0);
  NR::gaussj(perm, none);
  EXPECT_TRUE(nms_testing::SameValues(perm, perm_t));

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
  const double residual = nms_testing::ProductMinusNorm(original, a, nms_testing::Identity(3));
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
    EXPECT_TRUE(r.exited) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, nms_testing::KitFailureText("gaussj: Singular Matrix")) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

TEST(Gaussj, ShapeErrorsEndThroughTheKit) {
  auto not_square = RunChild([] {
    NRMat<double> a(2, 3), b(2, 1);
    NR::gaussj(a, b);
  });
  EXPECT_EQ(not_square.status, 1);
  EXPECT_EQ(not_square.err, nms_testing::KitFailureText("gaussj: the matrix is not square"));

  auto rhs_rows = RunChild([] {
    NRMat<double> a = nms_testing::Identity(2);
    NRMat<double> b(3, 1);
    NR::gaussj(a, b);
  });
  EXPECT_EQ(rhs_rows.status, 1);
  EXPECT_EQ(rhs_rows.err,
            nms_testing::KitFailureText("gaussj: the right-hand sides do not match the matrix"));
}

}  // namespace
