/*
 * Checks the LU factorization and the solve built on it in three ways: by backward error on the
 * permuted product, by exact values on small hand-made matrices, and by comparing the blocked
 * elimination with the plain one for bit equality. Factors are written over the input, so a test
 * that needs the original afterwards factors a copy. A solve takes the factors and the interchange
 * vector of the same ludcmp call. Calls expected to end the process run in a child, whose exit and
 * message are then examined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kit/lu_internal.h"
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
using nms::test_support::VecOf;

// Backward-error ratios ||P*A - L*U|| / (||A|| n eps) and
// ||A*x - b|| / ((||A|| ||x|| + ||b||) n eps) of partial pivoting stay far
// below this for the well-scaled matrices used here (growth factor small).
using nms::test_support::kBackwardErrorLimit;

// The n x n leading block of `a` with the interchanges of indx applied.
NRMat<double> Permuted(const NRMat<double>& a, const NRVec<int>& indx) {
  const int n = a.nrows();
  NRMat<double> p(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) p[i][j] = a[i][j];
  }
  // indx is a sequence of interchanges, not a permutation, so the swaps must run in ascending k; a
  // row may move more than once, and {2, 2, 2} is a valid vector for n = 3.
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) std::swap(p[k][j], p[indx[k]][j]);
  }
  return p;
}

// L (unit lower) and U from the combined factors.
std::pair<NRMat<double>, NRMat<double>> Split(const NRMat<double>& lu) {
  const int n = lu.nrows();
  NRMat<double> l(0.0, n, n), u(0.0, n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (j < i)
        l[i][j] = lu[i][j];
      else
        u[i][j] = lu[i][j];
    }
    // The diagonal stored in lu belongs to U, so the ones of L are filled in here.
    l[i][i] = 1.0;
  }
  return {l, u};
}

// Factors a copy of `a`, then checks the interchange vector, the parity, the multiplier bound and
// finally the scaled residual of P*A - L*U. `a` must be square with no all-zero row, or ludcmp
// ends the process.
void ExpectFactorsOf(const NRMat<double>& a) {
  const int n = a.nrows();
  NRMat<double> lu(a);
  NRVec<int> indx(n);
  // Zero is neither parity, so the check below passes only if ludcmp sets d itself.
  double d = 0.0;
  NR::ludcmp(lu, indx, d);

  int swaps = 0;
  for (int k = 0; k < n; ++k) {
    // A fatal assertion leaves this function at once, which keeps an index out of range from
    // reaching Permuted, where it selects a row.
    ASSERT_GE(indx[k], k);
    ASSERT_LT(indx[k], n);
    if (indx[k] != k) ++swaps;
  }
  EXPECT_EQ(d, swaps % 2 == 0 ? 1.0 : -1.0);

  auto [l, u] = Split(lu);
  // The pivot has the largest magnitude among the candidates of its column, so no quotient by it
  // exceeds 1, even after rounding.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j)
      EXPECT_LE(std::fabs(l[i][j]), 1.0) << "multiplier " << i << "," << j;
  }
  const NRMat<double> pa = Permuted(a, indx);
  const double ratio =
      nms::test_support::ProductMinusNorm(l, u, pa) / (nms::test_support::Frobenius(a) * n * kEps);
  EXPECT_LT(ratio, kBackwardErrorLimit) << "n = " << n;
}

TEST(Ludcmp, FactorsReproduceTheRowPermutedMatrix) {
  ExpectFactorsOf(FromRows({{4.0}}));
  ExpectFactorsOf(FromRows({{1, 2}, {3, 4}}));
  ExpectFactorsOf(FromRows({{0, 1, 2}, {3, 0, 1}, {1, 5, 0}}));
  // Without an interchange the multiplier here would be 1e8 and swamp the second row; with it the
  // multiplier is 1e-8.
  ExpectFactorsOf(FromRows({{1e-8, 1}, {1, 1}}));
  // Sizes 40 and 101 exceed kLuBlock (32) and take the blocked path; the smaller ones take the
  // plain path.
  for (int n : {2, 3, 7, 40, 101}) ExpectFactorsOf(nms::test_support::RandomMatrix(n, n, 100 + n));
}

// The blocked elimination against the plain one: the same corrections of each
// element in the same order, so the factors, interchanges and parity bit for
// bit. Sizes around the block width and its multiples; ties among pivot
// candidates (small integers); zero pivots met on the way (repeated rows, a
// rank-one matrix); graded magnitudes; columns beyond the leading block.
class LudcmpFast : public nms::test_support::OverKernelSets {};

TEST_P(LudcmpFast, BlockedEliminationBitForBitThePlainOne) {
  struct Case {
    std::string name;
    NRMat<double> a;
  };
  std::vector<Case> cases;
  // Up to 32 the first panel covers the matrix and no kernel runs; 33 leaves a 1 x 1 trailing
  // block, and 203 is six full blocks plus 11 columns.
  for (int n : {1, 2, 31, 32, 33, 38, 45, 63, 64, 65, 76, 97, 130, 203}) {
    cases.push_back({"random" + std::to_string(n), nms::test_support::RandomMatrix(n, n, 300 + n)});
  }
  NRMat<double> ties = nms::test_support::RandomMatrix(70, 70, 5);
  for (int i = 0; i < 70; ++i) {
    for (int j = 0; j < 70; ++j) ties[i][j] = std::round(ties[i][j] * 2.0);
    // ludcmp, called on every case below, ends the process on a zero row. As 7 divides 70, the
    // threes fall in only ten columns, seven rows to each, which adds ties.
    ties[i][(i * 7) % 70] = 3.0;  // no row entirely zero
  }
  cases.push_back({"integer_ties", ties});
  NRMat<double> repeated = nms::test_support::RandomMatrix(80, 80, 6);
  // Equal rows get equal corrections until one becomes the pivot row; the other then has
  // multiplier 1 and cancels to exact zeros, leaving zero pivots for the last steps.
  for (int j = 0; j < 80; ++j) {
    repeated[50][j] = repeated[10][j];
    repeated[71][j] = repeated[3][j];
  }
  cases.push_back({"repeated_rows", repeated});
  NRMat<double> rank_one(70, 70);
  for (int i = 0; i < 70; ++i) {
    // Column 0 holds i + 1, so row 69 is the first pivot; after that step only zeros or rounding
    // residues remain.
    for (int j = 0; j < 70; ++j) rank_one[i][j] = (i + 1.0) * (j % 5 + 1.0);
  }
  cases.push_back({"rank_one", rank_one});
  NRMat<double> graded = nms::test_support::RandomMatrix(66, 66, 7);
  for (int i = 0; i < 66; ++i) {
    // Scales run from 2^-200 (j % 11 = 0) to 2^200 (j % 11 = 10). Multipliers are ratios within
    // one column, so corrections keep to their column's scale.
    for (int j = 0; j < 66; ++j) graded[i][j] *= std::ldexp(1.0, (j % 11) * 40 - 200);
  }
  cases.push_back({"graded_columns", graded});
  // n is the row count, 45, so columns 45 to 48 lie outside the block and a kernel running past
  // column n - 1 would write into them.
  cases.push_back({"wide", nms::test_support::RandomMatrix(45, 49, 8)});

  for (const Case& c : cases) {
    const int n = c.a.nrows();
    NRMat<double> plain(c.a);
    NRVec<int> plain_indx(n);
    double plain_d = 0.0;
    // EliminatePlain only negates d, so the caller must start it at 1; EliminateFast sets it
    // itself.
    plain_d = 1.0;
    nms::kit::EliminatePlain(plain, n, 0, n, plain_indx, plain_d);
    NRMat<double> blocked(c.a);
    NRVec<int> blocked_indx(n);
    double blocked_d = 0.0;
    nms::kit::EliminateFast(blocked, n, blocked_indx, blocked_d, Kernels());
    EXPECT_TRUE(nms::test_support::SameBits(blocked, plain)) << c.name << " " << SetName();
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(blocked_indx[k], plain_indx[k]) << c.name << " " << SetName() << " " << k;
    }
    EXPECT_EQ(blocked_d, plain_d) << c.name << " " << SetName();
    // ludcmp itself, through its dispatch, gives the same.
    NRMat<double> dispatched(c.a);
    NRVec<int> dispatched_indx(n);
    double dispatched_d = 0.0;
    // Cases up to 32 rows go to the plain form here, larger ones to the blocked form with
    // kernels::Active() rather than the set under test.
    NR::ludcmp(dispatched, dispatched_indx, dispatched_d);
    EXPECT_TRUE(nms::test_support::SameBits(dispatched, plain)) << c.name;
  }
}
NMS_OVER_KERNEL_SETS(LudcmpFast);

TEST(Ludcmp, PivotIsTheLargestElementOfTheColumn) {
  NRMat<double> a = FromRows({{1, 2, 3}, {-7, 1, 1}, {5, 9, 2}});
  NRVec<int> indx(3);
  double d = 0.0;
  NR::ludcmp(a, indx, d);
  EXPECT_EQ(indx[0], 1);  // |-7| is the largest of column 0
  // Row 0 gets no corrections after its interchange, so the pivot stays as it was in the input,
  // sign included.
  EXPECT_EQ(a[0][0], -7.0);
}

TEST(Ludcmp, ParityFollowsTheInterchanges) {
  struct Case {
    const char* name;
    NRMat<double> a;
    double d;
  };
  std::vector<Case> cases;
  cases.push_back({"identity", nms::test_support::Identity(3), 1.0});
  cases.push_back({"one swap", FromRows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), -1.0});
  // Step 0 swaps rows 0 and 2, step 1 swaps rows 1 and 2: two interchanges, so the parity is +1.
  cases.push_back({"three-cycle", FromRows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}), 1.0});
  for (auto& c : cases) {
    NRVec<int> indx(3);
    double d = 0.0;
    NR::ludcmp(c.a, indx, d);
    EXPECT_EQ(d, c.d) << c.name;
  }
}

TEST(Ludcmp, AllZeroRowEndsThroughTheKit) {
  struct Case {
    const char* name;
    NRMat<double> a;
  };
  std::vector<Case> cases;
  cases.push_back({"second row", FromRows({{1, 2}, {0, 0}})});
  cases.push_back({"middle row", FromRows({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}})});
  cases.push_back({"1 x 1 zero", FromRows({{0.0}})});
  cases.push_back({"-0.0 counts as zero", FromRows({{1, 2}, {-0.0, 0}})});
  // With two rows only columns 0 and 1 are examined, so the 5 in column 2 does not save the row.
  cases.push_back({"zero in the leading block only", FromRows({{1, 2, 3}, {0, 0, 5}})});
  for (auto& c : cases) {
    auto r = RunChild([&] {
      NRVec<int> indx(c.a.nrows());
      double d;
      NR::ludcmp(c.a, indx, d);
    });
    SCOPED_TRACE(c.name);
    nms::test_support::ExpectKitExit(r, "Singular matrix in routine ludcmp");
  }
}

TEST(Ludcmp, ZeroPivotIsReplacedByATinyValue) {
  NRMat<double> a = FromRows({{0, 1}, {0, 2}});  // singular, no zero row
  NRVec<int> indx(2);
  double d = 0.0;
  NR::ludcmp(a, indx, d);
  // No candidate is strictly larger than the zero in row 0, so there is no swap; the multiplier is
  // then 0 / 1e-20 = 0.
  EXPECT_EQ(a[0][0], 1e-20);
  EXPECT_EQ(a[1][0], 0.0);
}

TEST(Ludcmp, SingularWithoutZeroRowSolvesToVeryLargeValues) {
  NRMat<double> a = FromRows({{1, 2}, {2, 4}});
  NRVec<int> indx(2);
  double d = 0.0;
  NR::ludcmp(a, indx, d);
  // After the swap the multiplier is 0.5 and 2 - 0.5 * 4 is exactly 0, which is replaced.
  EXPECT_EQ(a[1][1], 1e-20);
  NRVec<double> b = VecOf({1, 1});
  NR::lubksb(a, indx, b);
  // Forward substitution gives (1, 0.5), so b[1] is about 0.5 / 1e-20 = 5e19 and b[0] about (1 - 4
  // * 5e19) / 2 = -1e20.
  EXPECT_GT(std::fabs(b[0]), 1e15);
  EXPECT_GT(std::fabs(b[1]), 1e15);
}

TEST(Ludcmp, ColumnsBeyondTheLeadingBlockAreNotTouched) {
  NRMat<double> a = FromRows({{1, 2, 7}, {3, 4, 8}});
  NRVec<int> indx(2);
  double d = 0.0;
  NR::ludcmp(a, indx, d);
  // The interchange covers only the first n = 2 elements, so 7 and 8 stay in their rows while the
  // block's rows trade places.
  EXPECT_EQ(a[0][2], 7.0);
  EXPECT_EQ(a[1][2], 8.0);
  EXPECT_EQ(a[0][0], 3.0);  // rows 0 and 1 of the block swapped
  EXPECT_EQ(d, -1.0);
}

TEST(Ludcmp, ShapeErrorsEndThroughTheKit) {
  auto fewer_columns = RunChild([] {
    // The elements need no values: the shape is checked before any is read.
    NRMat<double> a(3, 2);
    NRVec<int> indx(3);
    double d;
    NR::ludcmp(a, indx, d);
  });
  EXPECT_EQ(fewer_columns.status, 1);
  EXPECT_EQ(fewer_columns.err,
            nms::test_support::KitFailureText("ludcmp: the matrix has fewer columns than rows"));

  auto short_indx = RunChild([] {
    NRMat<double> a = nms::test_support::Identity(3);
    NRVec<int> indx(2);
    double d;
    NR::ludcmp(a, indx, d);
  });
  EXPECT_EQ(short_indx.status, 1);
  EXPECT_EQ(short_indx.err, nms::test_support::KitFailureText(
                                "ludcmp: the permutation vector does not match the matrix"));
}

TEST(Lubksb, SolvesAKnownSystem) {
  // A * (1, 2, 3) = (7, 19, 49) exactly.
  NRMat<double> a = FromRows({{2, 1, 1}, {4, 3, 3}, {8, 7, 9}});
  NRVec<int> indx(3);
  double d;
  NR::ludcmp(a, indx, d);
  NRVec<double> b = VecOf({7, 19, 49});
  // indx is {2, 2, 2}, so b becomes (49, 7, 19), then (49, -5.25, -2) after L, and U gives 3, 2, 1
  // from the last row up. One multiplier is 2/3, which is not exact in binary, hence a tolerance.
  NR::lubksb(a, indx, b);
  // The condition number of A is about 1e2: a few hundred eps at most.
  constexpr double kTolerance = 1000 * kEps;
  EXPECT_NEAR(b[0], 1.0, kTolerance);
  EXPECT_NEAR(b[1], 2.0, kTolerance);
  EXPECT_NEAR(b[2], 3.0, kTolerance);
}

TEST(Lubksb, SmallBackwardErrorOnRandomSystems) {
  for (int n : {1, 2, 5, 30, 120}) {
    const NRMat<double> a = nms::test_support::RandomMatrix(n, n, 7 * n);
    const NRVec<double> b = nms::test_support::RandomVector(n, 11 * n);
    NRMat<double> lu(a);
    NRVec<int> indx(n);
    double d;
    NR::ludcmp(lu, indx, d);
    // lubksb overwrites its right-hand side with the solution, and b is still needed for the
    // residual.
    NRVec<double> x(b);
    NR::lubksb(lu, indx, x);

    // One-column matrices let the matrix-product helper compute A*x - b.
    NRMat<double> xm(n, 1), bm(n, 1);
    for (int i = 0; i < n; ++i) {
      xm[i][0] = x[i];
      bm[i][0] = b[i];
    }
    const double ratio = nms::test_support::ProductMinusNorm(a, xm, bm) /
                         ((nms::test_support::Frobenius(a) * nms::test_support::Frobenius(xm) +
                           nms::test_support::Frobenius(bm)) *
                          n * kEps);
    EXPECT_LT(ratio, kBackwardErrorLimit) << "n = " << n;
  }
}

TEST(Lubksb, ShapeErrorsEndThroughTheKit) {
  auto r = RunChild([] {
    NRMat<double> a = nms::test_support::Identity(2);
    NRVec<int> indx(2);
    double d;
    NR::ludcmp(a, indx, d);
    // The factors and indx agree at n = 2, so only the length of b can trigger the message.
    NRVec<double> b(3);
    NR::lubksb(a, indx, b);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, nms::test_support::KitFailureText(
                       "lubksb: the factors, permutation and right-hand side do not match"));
}

}  // namespace
